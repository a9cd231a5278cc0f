#pragma once
// An image button that shows one picture normally and another while selected.

#include <QIcon>
#include <QPushButton>

class TWClickableImageButtonCell : public QPushButton {
    Q_OBJECT
public:
    explicit TWClickableImageButtonCell(QWidget *parent = nullptr);

    const QIcon &primaryImage() const { return m_primaryImage; }
    void setPrimaryImage(const QIcon &image) { m_primaryImage = image; }
    const QIcon &highlightedImage() const { return m_highlightedImage; }
    void setHighlightedImage(const QIcon &image) { m_highlightedImage = image; }

    // Shows the highlighted image when flag is true, the primary one when false.
    void setSelected(bool flag);

private:
    QIcon m_primaryImage;
    QIcon m_highlightedImage;
};
