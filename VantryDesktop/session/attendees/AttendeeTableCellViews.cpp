/*
 * Builds the two cell widgets of the attendees table from one shared label recipe, left-aligned
 * for names and centred for the right column. The label is made in the member initializer, once
 * the widget base exists to be its parent.
 */
#include "session/attendees/NameColumnTableCellView.h"
#include "session/attendees/RightColumnTableCellView.h"
#include "widgets/TWLabel.h"

#include <QHBoxLayout>

namespace {

// A cell is its label, inset a little from the row's edges and elided rather than cut.
QLabel *addCellLabel(QWidget *cell, Qt::Alignment alignment)
{
    auto *label = new TWLabel(cell);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setMinimumWidth(0);
    // Ignoring the width hint lets the column decide the label's width, so a long name can't force
    // the cell wider.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(4, 1, 4, 1);
    layout->addWidget(label);
    return label;
}

} // namespace

NameColumnTableCellView::NameColumnTableCellView(QWidget *parent)
    : QWidget(parent)
    , m_nameLabel(addCellLabel(this, Qt::AlignLeft))
{
    setObjectName(QString::fromLatin1(kNameTableCellViewIdentifier));
}

RightColumnTableCellView::RightColumnTableCellView(QWidget *parent)
    : QWidget(parent)
    , m_rightColumnLabel(addCellLabel(this, Qt::AlignHCenter))
{
    setObjectName(QString::fromLatin1(kRightColumnTableCellViewIdentifier));
}
