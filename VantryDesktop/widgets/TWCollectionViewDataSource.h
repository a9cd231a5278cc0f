#pragma once
// What a collection view asks of the object that owns its data: how many cells, and the cell of an index.

#include <QtGlobal>

class TWCollectionView;
class TWCollectionViewCell;

class TWCollectionViewDataSource {
public:
    virtual ~TWCollectionViewDataSource() = default;

    virtual quint64 numberOfCellsInCollectionView(TWCollectionView *view) = 0;
    // A cell for index, normally one from view->dequeueReusableCellWithIdentifier() or a new one;
    // the view takes ownership. nullptr places no cell there; the index is asked for again at the
    // next scroll, layout or reload.
    virtual TWCollectionViewCell *collectionView(TWCollectionView *view, quint64 index) = 0;
};
