#pragma once
// The results windows' pictures, drawn from their SVG files in the application's resources.

#include <QColor>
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

// The results window's toolbar pictures, drawn in white and tinted for each look.
inline constexpr char kResultsSlidePanelImage[] = "results-slide-panel";
inline constexpr char kResultsCompareImage[] = "results-compare";
inline constexpr char kResultsExportImage[] = "results-export";
inline constexpr char kResultsShareScreenshotsImage[] = "results-share-screenshots";
inline constexpr char kResultsShareResultsImage[] = "results-share-results";
inline constexpr char kResultsSessionSettingsImage[] = "results-session-settings";
inline constexpr char kResultsCloseImage[] = "results-close";

class ResultsImages {
public:
    // A null pixmap when there is no such picture. Each picture is drawn once per size and screen
    // scale (a target question's picture carries a dot for every answer).
    static QPixmap pixmap(const QString &name, const QSize &size);
    // The picture with every drawn pixel in color (its own opacity kept).
    static QPixmap tinted(const QString &name, const QSize &size, const QColor &color);
};
