#pragma once

#include "Features/reporting_features/performance_features/logic/display_performance_state.h"
#include "core/widgets/cached_picture.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class DisplayPerformanceCubit;
class PaintedReportPiece;
class PerformanceFilterBar;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// One performance report page: the header with Refresh, the filter bar, and a content area that shows the
// report's loading, failure (with a retry), empty view or figures. A report on screen stays while a newer
// request runs (with a thin bar along the top, over the gap above the content, so that nothing moves when it
// comes and goes) and when it fails. The figures are built once: a new report changes them in place, also
// when it comes after another view, which only hides them meanwhile; they are built anew with the theme or
// the direction. While the first answer is on its way, they are built and painted off screen, so that its
// arrival only fills them in. The page fades in over 600 ms; the holder belongs to the screen that provides it.
class PerformanceReportView : public QWidget {
    Q_OBJECT
public:
    enum class Report { inbound, outbound };
    enum class Body { none, loading, error, empty, figures };

    Body body() const { return body_; }
    PerformanceFilterBar *filterBar() const { return filterBar_; }
    // What the content area shows.
    QWidget *bodyView() const { return body_ == Body::figures ? figures_ : stateView_; }
    bool progressShown() const;

protected:
    PerformanceReportView(DisplayPerformanceCubit *cubit, Report report, QWidget *parent);
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void render();
    void renderBody(bool rebuild);
    void prepareFigures();
    void layOutFigures();
    void paintFiguresAhead();
    void refresh();
    void retry();
    void restyle();
    void placeProgress();
    QWidget *stateView(Body body, const QString &failure);

    QPointer<DisplayPerformanceCubit> cubit_;
    Report report_;
    Body body_ = Body::none;
    bool preparing_ = false; // the figures are being built ahead of the answer
    QList<QPointer<PaintedReportPiece>> unpainted_;
    QString shownFailure_;
    std::optional<performance::PerformanceResponse> shownInbound_;
    std::optional<performance::OutPerformanceResponse> shownOutbound_;
    QLabel *badge_;
    QLabel *title_;
    QLabel *subtitle_;
    QPushButton *refresh_;
    PerformanceFilterBar *filterBar_;
    QProgressBar *progress_;
    QVBoxLayout *bodyHost_;
    QWidget *figures_ = nullptr;   // the report's widgets, hidden while another view shows or before the first answer
    QWidget *stateView_ = nullptr; // the loading, failure or empty view
    QColor washTop_;
    QColor washBottom_;
    CachedPicture wash_;
};

// The inbound report page.
class WindowsPerformanceView : public PerformanceReportView {
    Q_OBJECT
public:
    explicit WindowsPerformanceView(DisplayPerformanceCubit *cubit, QWidget *parent = nullptr)
        : PerformanceReportView(cubit, Report::inbound, parent) {}
};

// The outbound report page.
class WindowsOutPerformanceView : public PerformanceReportView {
    Q_OBJECT
public:
    explicit WindowsOutPerformanceView(DisplayPerformanceCubit *cubit, QWidget *parent = nullptr)
        : PerformanceReportView(cubit, Report::outbound, parent) {}
};
