#pragma once
// What a collection view tells the object that follows its selection; every operation is optional.

#include <QtGlobal>

class QKeyEvent;
class TWCollectionView;

class TWCollectionViewDelegate {
public:
    virtual ~TWCollectionViewDelegate() = default;

    // An index has newly become selected.
    virtual void collectionViewDidSelectCellAtIndex(TWCollectionView *view, quint64 index)
    {
        Q_UNUSED(view);
        Q_UNUSED(index);
    }
    // A selected cell was clicked again within the double-click interval.
    virtual void collectionViewDidDoubleClickedCellAtIndex(TWCollectionView *view, quint64 index)
    {
        Q_UNUSED(view);
        Q_UNUSED(index);
    }
    // A selected index has left the selection.
    virtual void collectionViewDidDeselectCellAtIndex(TWCollectionView *view, quint64 index)
    {
        Q_UNUSED(view);
        Q_UNUSED(index);
    }
    // A key press the view does not handle itself, once for each selected index.
    virtual void collectionView(TWCollectionView *view, QKeyEvent *event, quint64 index)
    {
        Q_UNUSED(view);
        Q_UNUSED(event);
        Q_UNUSED(index);
    }
};
