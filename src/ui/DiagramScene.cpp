// DrawDiagram: texts are placed by their baselines as in SVG, so the scene and velkor-orders'
// SVG agree.
#include "ui/DiagramScene.h"

#include <QBrush>
#include <QFont>
#include <QFontMetrics>
#include <QGraphicsItemGroup>
#include <QGraphicsLineItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

namespace velkor {
namespace {

QColor Colour(const std::string& hex) {
    return QColor(QString::fromStdString(hex));
}

QString Q(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// An empty text adds no item. X is moved left by half the advance width for Middle or the whole
// width for End, so a text 40 pixels wide anchored in the middle at 100 starts at 80.
void AddText(QGraphicsItemGroup& group, const TDiagramText& t) {
    if (t.Text.empty()) return;
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(t.Size);
    font.setBold(t.Bold);
    auto* item = new QGraphicsSimpleTextItem(Q(t.Text));
    item->setFont(font);
    item->setBrush(Colour(t.Colour));
    QFontMetricsF metrics(font);
    qreal width = metrics.horizontalAdvance(item->text());
    qreal x = t.X;
    if (t.Anchor == TDiagramText::TAnchor::Middle) x -= width / 2;
    if (t.Anchor == TDiagramText::TAnchor::End) x -= width;
    // The item's position is its top-left corner, so the ascent is subtracted to put the baseline
    // at t.Y.
    item->setPos(x, t.Y - metrics.ascent());
    group.addToGroup(item);
}

// Tags the group with its kind, id and label under the kRole keys, then hands it to the scene,
// which owns it from then on.
QGraphicsItemGroup* Group(QGraphicsScene& scene, const char* what, const QString& id,
                          const std::string& label) {
    auto* group = new QGraphicsItemGroup;
    group->setData(kRoleWhat, QString::fromLatin1(what));
    group->setData(kRoleId, id);
    group->setData(kRoleLabel, Q(label));
    scene.addItem(group);
    return group;
}

} // namespace

void DrawDiagram(QGraphicsScene& scene, const TDiagram& d) {
    // clear deletes the items of any earlier diagram, so each call replaces the drawing.
    scene.clear();
    scene.setSceneRect(0, 0, d.Width, d.Height);
    scene.setBackgroundBrush(Qt::white);
    const char* const parties[] = {"customer", "merchant", "gateway"};
    for (const TDiagramLane& lane : d.Lanes) {
        QGraphicsItemGroup* group =
            Group(scene, "lane", QString::fromLatin1(parties[static_cast<int>(lane.Party)]),
                  lane.Title.Text);
        QPen pen(QColor(0x90, 0x90, 0x90));
        pen.setDashPattern({4, 3});
        auto* line = new QGraphicsLineItem(lane.X, lane.Top, lane.X, lane.Bottom);
        line->setPen(pen);
        group->addToGroup(line);
        AddText(*group, lane.Title);
        AddText(*group, lane.Address);
    }
    for (const TDiagramArrow& a : d.Arrows) {
        QGraphicsItemGroup* group =
            Group(scene, "arrow", QString::fromLatin1(StepName(a.Kind)), a.Label.Text);
        auto* line = new QGraphicsLineItem(a.X1, a.Y, a.X2, a.Y);
        line->setPen(QPen(Qt::black, 1.5));
        group->addToGroup(line);
        QPolygonF head;
        // Head holds the three corners of the arrowhead as x, y pairs, six numbers in all.
        for (int i = 0; i < 6; i += 2) head << QPointF(a.Head[i], a.Head[i + 1]);
        auto* tip = new QGraphicsPolygonItem(head);
        // With no outline the triangle is drawn by its fill alone.
        tip->setPen(Qt::NoPen);
        tip->setBrush(Qt::black);
        group->addToGroup(tip);
        AddText(*group, a.Label);
        AddText(*group, a.Time);
        if (a.Gap) AddText(*group, *a.Gap);
    }
    const TDiagramEnd& e = d.End;
    QGraphicsItemGroup* group =
        Group(scene, "end", QString::fromLatin1(StatusName(e.Status)), e.Text.Text);
    auto* box = new QGraphicsRectItem(e.X, e.Y, e.Width, e.Height);
    box->setPen(Qt::NoPen);
    box->setBrush(Colour(e.Fill));
    group->addToGroup(box);
    AddText(*group, e.Text);
    if (e.Time) AddText(*group, *e.Time);
    if (e.Gap) AddText(*group, *e.Gap);
}

QImage DiagramImage(QGraphicsScene& scene) {
    QRectF rect = scene.sceneRect();
    // The image takes the scene rectangle's size and is filled white first, since RGB32 pixels
    // start out undefined.
    QImage image(rect.size().toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Maps the whole scene rectangle onto the image from its origin, so a rectangle not starting
    // at 0, 0 still fills the image.
    scene.render(&painter, QRectF(QPointF(0, 0), rect.size()), rect);
    return image;
}

} // namespace velkor
