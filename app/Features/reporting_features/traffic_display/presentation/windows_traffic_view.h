#pragma once

#include <QWidget>

#include <memory>
#include <optional>

class DisplayTrafficBloc;
class QBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
struct DisplayTrafficState;

// The desktop traffic page of one direction: header with the Hours/Days/Months toggle and Refresh, the date
// field and four summary cards, then the bar chart and the first ten rows of the chosen series. The period
// only chooses among the series the last answer holds; it never asks the server.
class WindowsTrafficView : public QWidget {
    Q_OBJECT
public:
    explicit WindowsTrafficView(bool initialOutbound, QWidget *parent = nullptr);
    ~WindowsTrafficView() override;

    DisplayTrafficBloc *bloc() const { return bloc_.get(); }
    QString selectedPeriod() const { return period_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void render();
    void renderHeader();
    void renderCards();
    void renderContent();
    void refreshData();
    void choosePeriod(const QString &period);
    void chooseDates();
    QWidget *figures();
    // The content area is wide enough for the chart and the table side by side.
    bool contentWide() const;

    std::unique_ptr<DisplayTrafficBloc> bloc_;
    bool outbound_;
    QString period_ = QStringLiteral("days");
    QWidget *content_ = nullptr;
    QLabel *title_ = nullptr;
    QWidget *toggle_ = nullptr;
    QList<QPushButton *> periodButtons_;
    QBoxLayout *filterBox_ = nullptr;
    QPushButton *dateField_ = nullptr;
    QPushButton *dateClear_ = nullptr;
    QList<QLabel *> cardValues_;
    QList<QWidget *> cards_;
    QVBoxLayout *contentHost_ = nullptr;
    QWidget *contentView_ = nullptr;
    // What the content area shows now: the state it was drawn from, its period and whether it stood wide.
    std::unique_ptr<DisplayTrafficState> shownState_;
    QString shownPeriod_;
    bool shownWide_ = false;
};
