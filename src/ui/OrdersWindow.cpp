// TOrdersWindow: the widgets, reading the book into the table, the selected exchange's detail
// and diagram, and the exports.
#include "ui/OrdersWindow.h"

#include "orders/BookText.h"
#include "orders/DiagramSvg.h"
#include "orders/OrderRecorder.h"
#include "ui/DiagramScene.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFileDialog>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <fstream>

namespace velkor {
namespace {

// The table's columns.
const char* const kColumns[] = {"Čas", "Zákazník", "Řádků", "Celkem Kč", "Stav", "Připsáno Kč"};

// Turns UTF-8 text from the book into a QString.
QString Q(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// Shows milliseconds since the epoch as local date and time, in the same day format as the date
// edits.
QString LocalTime(std::int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

// Local midnight at the start of `date`, in milliseconds since the epoch; the form the query
// bounds take.
std::int64_t StartOfDay(const QDate& date) {
    return date.startOfDay().toMSecsSinceEpoch();
}

} // namespace

// Builds the widgets, wires their signals, starts the revision poll and fills the table once
// before the window is shown.
TOrdersWindow::TOrdersWindow(TOrderRecorder& recorder, QWidget* parent)
    : QWidget(parent, Qt::Window), FRecorder(recorder) {
    setWindowTitle(QString::fromUtf8("Objednávky"));
    resize(1180, 680);
    auto* layout = new QVBoxLayout(this);

    auto* bar = new QHBoxLayout;
    FilterBox = new QCheckBox(QString::fromUtf8("Jen od"), this);
    FromDate = new QDateEdit(QDate::currentDate(), this);
    ToDate = new QDateEdit(QDate::currentDate(), this);
    for (QDateEdit* edit : {FromDate, ToDate}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    ExportButton = new QPushButton(QString::fromUtf8("Exportovat CSV…"), this);
    SaveDiagramButton = new QPushButton(QString::fromUtf8("Uložit diagram…"), this);
    bar->addWidget(FilterBox);
    bar->addWidget(FromDate);
    bar->addWidget(new QLabel(QStringLiteral("do"), this));
    bar->addWidget(ToDate);
    bar->addStretch(1);
    bar->addWidget(SaveDiagramButton);
    bar->addWidget(ExportButton);
    layout->addLayout(bar);

    // On the left the table over the selected exchange's lines and steps; on the right, the
    // whole height, its diagram.
    Pages = new QStackedWidget(this);
    // The splitter becomes page 0 of Pages and the fault label page 1; Refresh returns to the
    // table with setCurrentIndex(0).
    auto* sides = new QSplitter(Qt::Horizontal, Pages);
    auto* split = new QSplitter(Qt::Vertical, sides);
    // The column count comes from kColumns, so the cells that Refresh builds for each row must
    // keep the same order.
    Table = new QTableWidget(0, static_cast<int>(std::size(kColumns)), split);
    QStringList headers;
    for (const char* c : kColumns) headers << QString::fromUtf8(c);
    Table->setHorizontalHeaderLabels(headers);
    Table->verticalHeader()->hide();
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::SingleSelection);
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->horizontalHeader()->setStretchLastSection(true);
    Detail = new QPlainTextEdit(split);
    Detail->setReadOnly(true);
    Detail->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Liberation Mono"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSize(8);
    Detail->setFont(mono);
    DiagramScene = new QGraphicsScene(this);
    DiagramView = new QGraphicsView(DiagramScene, sides);
    DiagramView->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    DiagramView->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The diagram is 600 pixels wide; the table and the detail take the rest.
    sides->setSizes({560, 620});
    Pages->addWidget(sides);
    Fault = new QLabel(Pages);
    Fault->setWordWrap(true);
    Fault->setAlignment(Qt::AlignCenter);
    Pages->addWidget(Fault);
    layout->addWidget(Pages, 1);
    Status = new QLabel(this);
    layout->addWidget(Status);

    // Refresh blocks the table's signals while it refills, so this fires only for the user's own
    // selection changes.
    connect(Table, &QTableWidget::itemSelectionChanged, this, [this] { ShowSelected(); });
    connect(FilterBox, &QCheckBox::toggled, this, [this] { Refresh(); });
    connect(FromDate, &QDateEdit::dateChanged, this, [this] { Refresh(); });
    connect(ToDate, &QDateEdit::dateChanged, this, [this] { Refresh(); });
    connect(ExportButton, &QPushButton::clicked, this, [this] { ChooseExportFile(); });
    connect(SaveDiagramButton, &QPushButton::clicked, this, [this] { ChooseDiagramFile(); });

    // The timer only compares revisions; the book is read again only when the recorder's revision
    // differs from the one last shown.
    FTimer = new QTimer(this);
    FTimer->setInterval(kRefreshMs);
    connect(FTimer, &QTimer::timeout, this, [this] {
        if (FRecorder.Revision() != FShownRevision) Refresh();
    });
    FTimer->start();
    Refresh();
}

// With the filter off the query keeps TQuery's defaults. With it on, To is midnight after ToDate,
// so all of that day falls before it; for example 1.3. to 1.3. asks for [1.3. 00:00, 2.3. 00:00).
TQuery TOrdersWindow::Query() const {
    TQuery query;
    if (FilterBox->isChecked()) {
        query.From = StartOfDay(FromDate->date());
        query.To = StartOfDay(ToDate->date().addDays(1));
    }
    return query;
}

void TOrdersWindow::Refresh() {
    // The revision is taken before the book is read. A step recorded during the read then leaves a
    // newer revision, and the next tick reads again.
    FShownRevision = FRecorder.Revision();
    IOrderBook* book = FRecorder.Book();
    // Without a book the fault page covers the table, and export and the diagram go away; FShown
    // keeps its old rows.
    if (!book) {
        Fault->setText(QString::fromUtf8("Knihu objednávek %1 nelze otevřít: %2")
                           .arg(Q(FRecorder.Path()), Q(FRecorder.Fault())));
        Pages->setCurrentWidget(Fault);
        ExportButton->setEnabled(false);
        ShowDiagram(nullptr);
        return;
    }
    // The selection is remembered by exchange Id, not by row, because newly recorded exchanges
    // shift the rows.
    std::int64_t selected = 0;
    if (int row = Table->currentRow(); row >= 0 && row < static_cast<int>(FShown.size()))
        selected = FShown[static_cast<std::size_t>(row)].Id;
    try {
        FShown = book->Exchanges(Query());
    } catch (const std::exception& e) {
        Status->setText(Q(e.what()));
        return;
    }
    // Blocked signals keep setRowCount, setItem and selectRow from calling ShowSelected for every
    // row; it runs once at the end instead.
    Table->blockSignals(true);
    Table->setRowCount(static_cast<int>(FShown.size()));
    int selectRow = -1;
    for (int row = 0; row < static_cast<int>(FShown.size()); ++row) {
        const TExchange& e = FShown[static_cast<std::size_t>(row)];
        const QString cells[] = {LocalTime(e.Started),
                                 Q(e.Customer),
                                 QString::number(e.LineCount),
                                 Q(AmountText(e.Total)),
                                 QString::fromUtf8(StatusText(e.Status)),
                                 Q(AmountText(e.Credited))};
        for (int col = 0; col < static_cast<int>(std::size(cells)); ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            // Line count, total and credited amount are numbers and are right-aligned.
            if (col == 2 || col == 3 || col == 5)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            Table->setItem(row, col, item);
        }
        if (e.Id == selected) selectRow = row;
    }
    // If the remembered exchange is no longer among the rows, nothing is selected, and
    // ShowSelected then clears the detail.
    if (selectRow >= 0) Table->selectRow(selectRow);
    Table->blockSignals(false);
    Table->resizeColumnsToContents();
    Pages->setCurrentIndex(0);
    ExportButton->setEnabled(true);
    Status->setText(QString::fromUtf8("Výměn: %1").arg(FShown.size()));
    ShowSelected();
}

void TOrdersWindow::ShowSelected() {
    // currentRow can stay valid after the selection is gone, so the check also requires selected
    // items.
    int row = Table->currentRow();
    IOrderBook* book = FRecorder.Book();
    if (!book || row < 0 || row >= static_cast<int>(FShown.size()) ||
        Table->selectedItems().isEmpty()) {
        Detail->clear();
        ShowDiagram(nullptr);
        return;
    }
    std::optional<TExchangeDetail> d;
    try {
        d = book->Detail(FShown[static_cast<std::size_t>(row)].Id);
    } catch (const std::exception& e) {
        Detail->setPlainText(Q(e.what()));
        ShowDiagram(nullptr);
        return;
    }
    // An exchange the book no longer finds leaves the detail and the diagram as they were.
    if (!d) return;
    QStringList text;
    text << QString::fromUtf8("Výměna %1, zákazník %2, brána %3")
                .arg(d->Exchange.Id)
                .arg(Q(d->Exchange.Customer), Q(d->Exchange.Gateway));
    // A negative field width pads on the right (left-aligned) and a positive one on the left, so
    // this header lines up with the 30/5/10 columns of the order lines below it.
    text << QString::fromUtf8("%1 %2 %3")
                .arg(QString::fromUtf8("Název"), -30)
                .arg(QString::fromUtf8("Počet"), 5)
                .arg(QStringLiteral("Cena"), 10);
    for (const TOrderLine& line : d->Lines)
        text << QString::fromUtf8("%1 %2 %3 Kč")
                    .arg(Q(line.Name), -30)
                    .arg(line.Count, 5)
                    .arg(line.Price, 10);
    // The money summary is shown only when the exchange has a nonzero total.
    if (d->Exchange.Total)
        text << QString::fromUtf8("Zboží %1, poštovné %2, balné %3, celkem %4 Kč")
                    .arg(Q(AmountText(d->Exchange.Goods)), Q(AmountText(d->Exchange.Postage)),
                         Q(AmountText(d->Exchange.Packing)), Q(AmountText(d->Exchange.Total)));
    // The empty entry becomes a blank line between the order lines and the steps.
    text << QString();
    for (const TRecordedStep& s : d->Steps)
        text << LocalTime(s.At) + QStringLiteral("  ") + QString::fromUtf8(StepText(s.Kind)) +
                    (s.Detail.empty() ? QString() : QStringLiteral("  ") + Q(s.Detail));
    Detail->setPlainText(text.join(QLatin1Char('\n')));
    ShowDiagram(&*d);
}

// The layout is kept in FDiagram as well as drawn. SaveDiagram writes SVG from it, and the default
// file name takes its exchange number; the save button follows whether it exists.
void TOrdersWindow::ShowDiagram(const TExchangeDetail* detail) {
    if (detail)
        FDiagram = LayoutExchange(*detail);
    else
        FDiagram.reset();
    if (FDiagram)
        DrawDiagram(*DiagramScene, *FDiagram);
    else
        DiagramScene->clear();
    SaveDiagramButton->setEnabled(FDiagram.has_value());
}

bool TOrdersWindow::SaveDiagram(const QString& path) {
    if (!FDiagram) {
        Status->setText(QString::fromUtf8("Není vybrána žádná výměna"));
        return false;
    }
    bool saved = false;
    // SVG is written from the layout itself, while PNG is rendered from the painted scene.
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
        if (out) WriteSvg(out, *FDiagram);
        // The stream is closed before it is tested, so a failure while flushing the last bytes
        // also counts as not saved.
        out.close();
        saved = static_cast<bool>(out);
    } else {
        saved = DiagramImage(*DiagramScene).save(path, "PNG");
    }
    Status->setText(saved ? QString::fromUtf8("Uloženo do %1").arg(path)
                          : QString::fromUtf8("Soubor %1 nelze zapsat").arg(path));
    return saved;
}

void TOrdersWindow::ChooseDiagramFile() {
    QString path = QFileDialog::getSaveFileName(
        this, QString::fromUtf8("Uložit diagram"),
        QStringLiteral("vymena-%1.png").arg(FDiagram ? FDiagram->Exchange : 0),
        QStringLiteral("PNG (*.png);;SVG (*.svg)"));
    if (!path.isEmpty()) SaveDiagram(path);
}

bool TOrdersWindow::ExportCsv(const QString& path) {
    std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
    // FShown is newest first, so the reversed copy gives the oldest-first order promised for the
    // CSV.
    if (out) WriteCsv(out, std::vector<TExchange>(FShown.rbegin(), FShown.rend()));
    out.close();
    if (!out) {
        Status->setText(QString::fromUtf8("Soubor %1 nelze zapsat").arg(path));
        return false;
    }
    Status->setText(QString::fromUtf8("Uloženo do %1").arg(path));
    return true;
}

void TOrdersWindow::ChooseExportFile() {
    QString path = QFileDialog::getSaveFileName(this, QString::fromUtf8("Exportovat CSV"),
                                                QStringLiteral("objednavky.csv"),
                                                QStringLiteral("CSV (*.csv)"));
    // A cancelled dialog returns an empty path and writes nothing.
    if (!path.isEmpty()) ExportCsv(path);
}

} // namespace velkor
