#pragma once
// One cell of a collection view: draws its image fitted into itself and a frame when selected;
// subclasses add their own content and drawing.

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

class QPainter;

class TWCollectionViewCell : public QWidget {
    Q_OBJECT
public:
    explicit TWCollectionViewCell(const QString &reuseIdentifier, QWidget *parent = nullptr);

    const QImage &image() const { return m_image; }
    void setImage(const QImage &image);
    QColor selectionColor() const { return m_selectionColor; }
    void setSelectionColor(const QColor &color);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHovering() const { return m_hovering; }
    void setHovering(bool hovering);
    bool drawSelection() const { return m_drawSelection; }
    void setDrawSelection(bool drawSelection);
    // The cell's index while the view has placed it; -1 while it waits for reuse.
    qint64 index() const { return m_index; }
    void setIndex(qint64 index) { m_index = index; }
    const QString &cellIdentifier() const { return m_cellIdentifier; }

    // Called as the view hands the cell out again: back to a fresh cell's state.
    virtual void prepareForReuse();

    // Where an image of imageSize is drawn in bounds: shrunk (never enlarged) to fit, aspect kept, centred.
    static QRectF fittedImageRect(const QSizeF &imageSize, const QRectF &bounds);

protected:
    // Runs before every draw; subclasses lay out their content here.
    virtual void viewWillDraw() { }
    // Draws the cell; the painter is set up on the cell's whole bounds.
    virtual void drawRect(QPainter &painter);

    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    QColor m_selectionColor { 11, 116, 184 };
    bool m_selected = false;
    bool m_hovering = false;
    qint64 m_index = -1;
    const QString m_cellIdentifier;
    bool m_drawSelection = true;
};
