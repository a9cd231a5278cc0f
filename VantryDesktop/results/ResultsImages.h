#pragma once
// The results windows' pictures, drawn from their SVG files in the application's resources.

#include <QPixmap>
#include <QString>

inline constexpr char kTargetDotUngradedImage[] = "target-dot-ungraded";
inline constexpr char kTargetDotCorrectImage[] = "target-dot-correct";
inline constexpr char kTargetDotIncorrectImage[] = "target-dot-incorrect";
inline constexpr char kMarqueeNormalImage[] = "marquee-normal";
inline constexpr char kMarqueeSelectedImage[] = "marquee-selected";
inline constexpr char kMarqueeHoverImage[] = "marquee-hover";
// A sample question picture for the gallery.
inline constexpr char kTargetQuestionSampleImage[] = "target-question-sample";

class ResultsImages {
public:
    // A null pixmap when there is no such picture.
    static QPixmap pixmap(const QString &name, const QSize &size);
};
