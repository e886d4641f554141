// The exchange diagram painted with Qt: the layout of orders/ExchangeDiagram.h turned into the
// items of a QGraphicsScene, which the order book window shows and saves as PNG. Each lane,
// arrow and the end is one item group whose data names it (kRole*), so that a reader of the
// scene finds them without looking at pixels.
#pragma once

#include "orders/ExchangeDiagram.h"

#include <QImage>

class QGraphicsScene;

namespace velkor {

// The data keys of the groups: what it is ("lane", "arrow", "end"), then the party, step or
// status identifier, then its label as shown.
constexpr int kRoleWhat = 0;
constexpr int kRoleId = 1;
constexpr int kRoleLabel = 2;

// Empties `scene` and draws `diagram` into it.
void DrawDiagram(QGraphicsScene& scene, const TDiagram& diagram);

// The scene painted on white, at its own size.
QImage DiagramImage(QGraphicsScene& scene);

} // namespace velkor
