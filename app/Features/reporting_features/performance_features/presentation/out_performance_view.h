#pragma once

#include <QWidget>

#include <optional>

class DisplayPerformanceCubit;
namespace compact_report {
class CompactDashboardScroll;
}

// "45s", "2m 5s"; no hour part. Not a whole number: the text unchanged; absent or empty: "0s".
QString outPerformanceDuration(const std::optional<QString> &seconds);

// The compact body of the outbound performance page: a summary of the outbound totals and one card per agent.
// It only shows what the page's state holder holds; data already shown stays through a reload or a failure.
class OutPerformanceView : public QWidget {
    Q_OBJECT
public:
    OutPerformanceView(DisplayPerformanceCubit *cubit, QWidget *parent);

private:
    void render();

    DisplayPerformanceCubit *cubit_;
    compact_report::CompactDashboardScroll *scroll_;
};
