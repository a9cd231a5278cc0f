#pragma once
// For the quizzing windows' gallery entries: a window's picture with the alert it raises shown beside it,
// below, so that both can be read.

#include "widgets/TWAlertPresenter.h"
#include "widgets/TWAlertWindowController.h"

#include <QDialog>
#include <QWidget>

#include <memory>

namespace QuizzingGallery {

inline std::unique_ptr<QWidget> withAlertBelow(std::unique_ptr<QWidget> frame, const Alert &alert)
{
    constexpr int kGap = 12;
    auto both = std::make_unique<QWidget>();
    const QSize above = frame->size();
    QWidget *window = frame.release();
    window->setParent(both.get());
    window->move(0, 0);
    auto controller = TWAlertPresenter::alertWindowFor(alert, [](int) {});
    QDialog *alertWindow = controller->window();
    alertWindow->setParent(both.get(), Qt::Widget);
    alertWindow->setAutoFillBackground(true);
    alertWindow->adjustSize();
    both->setFixedSize(
        qMax(above.width(), alertWindow->width()), above.height() + kGap + alertWindow->height());
    alertWindow->move((both->width() - alertWindow->width()) / 2, above.height() + kGap);
    controller.release()->setParent(both.get());
    return both;
}

} // namespace QuizzingGallery
