// The order book window: the table newest first and kept up to date, the selected exchange's
// lines and steps in Czech and its diagram (drawn offscreen, saved as PNG and SVG), the date
// filter, the export, a book that failed shown in place of the table, and the menu item that
// opens it beside the main window.
#include "ui/OrdersWindow.h"
#include "SvgDiagram.h"
#include "base/Cp1250.h"
#include "orders/BookText.h"
#include "orders/OrderRecorder.h"
#include "rsa/BuiltInKeyPair.h"
#include "ui/DiagramScene.h"
#include "ui/Unit1.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGraphicsItemGroup>
#include <QGraphicsScene>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace velkor {
namespace {

// Keeps every appended line in memory, giving the recorder a log that writes nowhere.
class NullLog final : public ILog {
public:
    void Append(const Bytes& line) override { Lines.push_back(line); }
    std::vector<Bytes> Lines;
};

// Gives each test a new order book in its own temporary folder. Members are initialised in
// declaration order, so folder, log and now exist before recorder takes the log and a clock that
// captures this. Each clock read adds 1000 ms to now, so every recorded event gets a distinct,
// rising time.
class OrdersWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/velkor-ui-book-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        ASSERT_TRUE(recorder.Open(folder + "/orders.sqlite"));
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Records one accepted order whose total is 508 = 300 goods + 123 postage + 85 packing, the
    // amount the tests expect in the table and in the credited step.
    void Order(const std::string& customer, const Bytes& name) {
        TAcceptedOrder order;
        order.Customer = customer;
        order.Lines = {{name, 2, 300}};
        order.Goods = 300;
        order.Postage = 123;
        order.Packing = 85;
        order.Total = 508;
        order.Gateway = "127.0.0.1";
        recorder.OrderAccepted(order);
    }

    // Assumes the cell exists: item() is dereferenced without a check.
    QString Cell(TOrdersWindow& w, int row, int col) { return w.Table->item(row, col)->text(); }

    std::string folder;
    NullLog log;
    // Starts at the real current time, so the date filter's "today" matches the recorded orders.
    std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    TOrderRecorder recorder{log, [this] { return now += 1000; }};
};

TEST_F(OrdersWindowTest, TableIsNewestFirstAndFollowsTheBook) {
    Order("127.0.0.2", "A");
    TOrdersWindow w(recorder, nullptr);
    ASSERT_EQ(w.Table->rowCount(), 1);
    Order("127.0.0.3", "B");
    recorder.Step("127.0.0.3", TExchangeStep::Credited, "508");
    // The window reads again on its own once the book has changed.
    QElapsedTimer waited;
    waited.start();
    // The window reloads on its own after the book changes, so events are processed in 50 ms
    // slices for up to 3 s instead of expecting the row at once.
    while (w.Table->rowCount() < 2 && waited.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(w.Table->rowCount(), 2);
    EXPECT_EQ(Cell(w, 0, 1), "127.0.0.3");
    EXPECT_EQ(Cell(w, 0, 2), "1");
    EXPECT_EQ(Cell(w, 0, 3), "508");
    EXPECT_EQ(Cell(w, 0, 4), QString::fromUtf8("připsáno"));
    EXPECT_EQ(Cell(w, 0, 5), "508");
    EXPECT_EQ(Cell(w, 1, 4), QString::fromUtf8("otevřená"));
    EXPECT_EQ(Cell(w, 1, 5), "");
    // The expected time is the clock value one read before the latest.
    EXPECT_EQ(Cell(w, 0, 0),
              QDateTime::fromMSecsSinceEpoch(now - 1000).toString("dd.MM.yyyy hh:mm:ss"));
}

TEST_F(OrdersWindowTest, SelectedExchangeShowsItsLinesAndSteps) {
    Order("127.0.0.2", Cz("Čaj, \"zelený\""));
    recorder.Step("127.0.0.2", TExchangeStep::GatewayKeyReceived, {});
    TOrdersWindow w(recorder, nullptr);
    EXPECT_TRUE(w.Detail->toPlainText().isEmpty());
    // Selecting a row fills the detail pane at once, with no event processing needed.
    w.Table->selectRow(0);
    QString detail = w.Detail->toPlainText();
    EXPECT_TRUE(
        detail.contains(QString::fromUtf8("Čaj, \"zelený\"                      2        300 Kč")))
        << detail.toStdString();
    // The steps by their Czech names; the book's identifiers are for programs.
    EXPECT_TRUE(detail.contains(QString::fromUtf8("  objednávka"))) << detail.toStdString();
    EXPECT_TRUE(detail.contains(QString::fromUtf8("  klíč brány přijat"))) << detail.toStdString();
    // The book's step identifiers, such as "gateway-key", must not reach the pane.
    EXPECT_FALSE(detail.contains("gateway-key")) << detail.toStdString();
    // A new step keeps the selection and shows it.
    recorder.Step("127.0.0.2", TExchangeStep::SymmetricKeySent, {});
    // Refresh is called directly, and the selected row must survive it.
    w.Refresh();
    EXPECT_TRUE(w.Detail->toPlainText().contains(QString::fromUtf8("symetrický klíč odeslán")));
}

// The groups of the scene that are `what` ("lane", "arrow", "end"), top to bottom: their
// identifier and label.
std::vector<std::pair<std::string, std::string>> Groups(QGraphicsScene& scene, const char* what) {
    std::vector<std::pair<qreal, std::pair<std::string, std::string>>> found;
    for (QGraphicsItem* item : scene.items())
        if (item->data(kRoleWhat).toString() == what)
            found.push_back({item->sceneBoundingRect().center().y(),
                             {item->data(kRoleId).toString().toStdString(),
                              item->data(kRoleLabel).toString().toStdString()}});
    // Sorting by the vertical centre gives top-to-bottom order, because scene.items() returns
    // items in no positional order.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<std::string, std::string>> groups;
    for (const auto& f : found) groups.push_back(f.second);
    return groups;
}

// Three key steps are recorded before the order itself, so they must be drawn as the first three
// arrows, ahead of "order".
TEST_F(OrdersWindowTest, SelectedExchangeIsDrawnAsASequenceDiagramAndSaved) {
    using S = TExchangeStep;
    for (S step : {S::CustomerKeyReceived, S::MerchantKeySent, S::CustomerSymmetricKeyReceived})
        recorder.Step("127.0.0.2", step, {});
    Order("127.0.0.2", "A");
    for (S step : {S::GatewayKeyReceived, S::SymmetricKeySent, S::PaymentSent, S::TotalSent})
        recorder.Step("127.0.0.2", step, {});
    recorder.Step("127.0.0.2", S::Credited, "508");
    TOrdersWindow w(recorder, nullptr);
    // With no row selected, the button is disabled and SaveDiagram refuses.
    EXPECT_FALSE(w.SaveDiagramButton->isEnabled());
    EXPECT_FALSE(w.SaveDiagram(QString::fromStdString(folder + "/none.png")));
    w.Table->selectRow(0);
    EXPECT_TRUE(w.SaveDiagramButton->isEnabled());

    QGraphicsScene& scene = *w.DiagramScene;
    // Lanes left to right, whatever their height.
    std::vector<std::pair<qreal, std::string>> lanes;
    for (QGraphicsItem* item : scene.items())
        if (item->data(kRoleWhat).toString() == "lane")
            lanes.push_back({item->sceneBoundingRect().center().x(),
                             item->data(kRoleId).toString().toStdString()});
    // Sorts lanes by horizontal centre, left to right, whatever their heights.
    std::sort(lanes.begin(), lanes.end());
    ASSERT_EQ(lanes.size(), 3u);
    EXPECT_EQ(lanes[0].second, "customer");
    EXPECT_EQ(lanes[1].second, "merchant");
    EXPECT_EQ(lanes[2].second, "gateway");

    const std::vector<std::pair<std::string, std::string>> arrows = {
        {"customer-key", "0x63 veřejný klíč zákazníka"},
        {"merchant-key-sent", "0x60 veřejný klíč obchodníka"},
        {"customer-symmetric-key", "0x59 symetrický klíč zákazníka"},
        {"order", "0x4F objednávka"},
        {"gateway-key", "0x5F veřejný klíč brány"},
        {"symmetric-key-sent", "0x58 symetrický klíč"},
        {"payment-sent", "0x4F platba"},
        {"total-sent", "0x03 celková částka"},
        {"credited", "0x09 verdikt"}};
    // Arrows are compared with their identifiers and hexadecimal-prefixed labels, in exact
    // top-to-bottom order.
    EXPECT_EQ(Groups(scene, "arrow"), arrows);
    const std::vector<std::pair<std::string, std::string>> end = {{"credited", "připsáno 508 Kč"}};
    EXPECT_EQ(Groups(scene, "end"), end);
    // The customer's address is written under its lane.
    bool address = false;
    for (QGraphicsItem* item : scene.items())
        if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item))
            address = address || text->text() == "127.0.0.2";
    EXPECT_TRUE(address);

    const QString png = QString::fromStdString(folder + "/vymena.png");
    ASSERT_TRUE(w.SaveDiagram(png));
    QImage image(png);
    // The PNG must be exactly the scene rectangle's size in pixels.
    EXPECT_EQ(image.size(), scene.sceneRect().size().toSize());
    const QString svg = QString::fromStdString(folder + "/vymena.svg");
    ASSERT_TRUE(w.SaveDiagram(svg));
    // The SVG is read back by a separate XML reader, so the check does not rely on the writer's
    // own view of the file.
    test::SvgDiagram read = test::ReadSvgDiagram(svg);
    EXPECT_EQ(read.Error, "");
    EXPECT_EQ(read.Lanes,
              (std::vector<std::string>{"customer 127.0.0.2", "merchant", "gateway 127.0.0.1"}));
    std::vector<std::string> labels;
    for (const auto& a : arrows) labels.push_back(a.second);
    EXPECT_EQ(read.Arrows, labels);
    EXPECT_EQ(read.EndStatus, "credited");
    EXPECT_EQ(read.EndText, "připsáno 508 Kč");
    // A folder that does not exist makes saving fail for both formats.
    EXPECT_FALSE(w.SaveDiagram(QString::fromStdString(folder + "/no/such/folder.svg")));
    EXPECT_FALSE(w.SaveDiagram(QString::fromStdString(folder + "/no/such/folder.png")));
}

TEST_F(OrdersWindowTest, DateFilterAndExportShowOnlyTheChosenDays) {
    Order("127.0.0.2", "A");
    TOrdersWindow w(recorder, nullptr);
    const QDate today = QDateTime::fromMSecsSinceEpoch(now).date();
    // From tomorrow to the day after, today's order falls outside the range, so the table empties
    // as soon as the filter is on. Moving FromDate to today brings it back without an explicit
    // refresh.
    w.FromDate->setDate(today.addDays(1));
    w.ToDate->setDate(today.addDays(2));
    w.FilterBox->setChecked(true);
    EXPECT_EQ(w.Table->rowCount(), 0);
    w.FromDate->setDate(today);
    EXPECT_EQ(w.Table->rowCount(), 1);

    const QString csv = QString::fromStdString(folder + "/export.csv");
    ASSERT_TRUE(w.ExportCsv(csv));
    std::ifstream in(csv.toStdString(), std::ios::binary);
    std::string header;
    std::getline(in, header);
    // getline stops at "\n" and leaves the "\r" of the CRLF line end.
    EXPECT_EQ(header, std::string(kCsvHeader) + "\r");
    EXPECT_FALSE(w.ExportCsv(QString::fromStdString(folder + "/no/such/folder.csv")));
}

TEST_F(OrdersWindowTest, BookThatFailedIsShownInPlaceOfTheTable) {
    const std::string junk = folder + "/junk.sqlite";
    std::ofstream(junk) << "this is no database";
    // Constructed without a clock. Open fails on a file that is not a database.
    TOrderRecorder failed(log);
    EXPECT_FALSE(failed.Open(junk));
    TOrdersWindow w(failed, nullptr);
    // The window shows the error page from the stack instead of the table, and export is disabled.
    EXPECT_EQ(w.Pages->currentWidget(), w.Fault);
    EXPECT_EQ(w.Fault->text().toStdString(),
              "Knihu objednávek " + junk + " nelze otevřít: soubor není databáze SQLite");
    EXPECT_FALSE(w.ExportButton->isEnabled());
}

TEST(OrdersMenu, OpensOneNonModalWindowBesideTheLog) {
    TForm1 form(SystemClock(), [] {
        return TKeyPair{std::string(kBuiltInPublicKey), std::string(kBuiltInPrivateKey)};
    });
    form.AppendLine("kept");
    const int lines = form.Memo1->document()->blockCount();
    // A second trigger must return the same window, not open another.
    form.Objednavky1->trigger();
    ASSERT_NE(form.OrdersWindow, nullptr);
    EXPECT_TRUE(form.OrdersWindow->isVisible());
    EXPECT_FALSE(form.OrdersWindow->isModal());
    EXPECT_TRUE(form.OrdersWindow->isWindow());
    TOrdersWindow* first = form.OrdersWindow;
    form.Objednavky1->trigger();
    EXPECT_EQ(form.OrdersWindow, first);
    // Opening the window adds no line to the log.
    EXPECT_EQ(form.Memo1->document()->blockCount(), lines);
    // Clearing the log leaves the orders window open.
    form.ClearMeno1->trigger();
    EXPECT_TRUE(form.OrdersWindow->isVisible());
}

} // namespace
} // namespace velkor
