#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class DisplayPerformanceCubit;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// One performance report page: header with Refresh, the filter bar, and a body that shows the report's
// loading, failure (with Retry), empty or figures. It fades in over 600 ms when built. The holder belongs to
// the page that provides it.
class PerformanceReportView : public QWidget {
public:
    enum class Report { inbound, outbound };
    enum class Body { none, loading, error, empty, figures };

    Body body() const { return body_; }

protected:
    PerformanceReportView(DisplayPerformanceCubit *cubit, Report report, QWidget *parent);
    void changeEvent(QEvent *event) override;

private:
    void render();
    void renderFilters();
    void renderBody();
    void reload();
    void chooseDates();
    QWidget *figuresView();
    QWidget *inboundFigures();
    QWidget *outboundFigures();
    QString text(const char *key, const char *english) const;

    QPointer<DisplayPerformanceCubit> cubit_;
    Report report_;
    Body body_ = Body::none;
    std::optional<QString> shownFailure_;
    QLabel *title_;
    QLabel *subtitle_;
    QPushButton *refresh_ = nullptr;
    QHBoxLayout *header_;
    QWidget *filterBar_;
    QProgressBar *progress_;
    QVBoxLayout *bodyHost_;
    QWidget *bodyView_ = nullptr;
};

class WindowsPerformanceView : public PerformanceReportView {
public:
    explicit WindowsPerformanceView(DisplayPerformanceCubit *cubit, QWidget *parent = nullptr)
        : PerformanceReportView(cubit, Report::inbound, parent) {}
};

class WindowsOutPerformanceView : public PerformanceReportView {
public:
    explicit WindowsOutPerformanceView(DisplayPerformanceCubit *cubit, QWidget *parent = nullptr)
        : PerformanceReportView(cubit, Report::outbound, parent) {}
};
