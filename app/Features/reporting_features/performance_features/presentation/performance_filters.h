#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class DisplayPerformanceCubit;
struct DisplayPerformanceState;
class ProgressAnimation;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
namespace performance_picker {
class OptionRow;
}

// A filter pill: icon and label, and at its end a clear mark while it has a clear action (a red cross on a
// light red disc, or on the outbound page an accent cross), else a drop-down mark. Active it takes the
// accent; an inactive one shades on hover. Looks change over 200 ms.
class PerformanceFilterChip : public QWidget {
    Q_OBJECT
public:
    enum class ClearMark { redDisc, accentCross };

    PerformanceFilterChip(const char *icon, ClearMark mark, QWidget *parent);
    void setTap(std::function<void()> tap) { tap_ = std::move(tap); }
    // clear is kept only while active; none otherwise.
    void show(const QString &label, bool active, std::function<void()> clear);

    QString label() const { return label_; }
    bool isActive() const { return active_; }
    bool hasClear() const { return bool(clear_); }
    QRect clearArea() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    const char *icon_;
    ClearMark mark_;
    QString label_;
    bool active_ = false;
    std::function<void()> tap_;
    std::function<void()> clear_;
    ProgressAnimation *hover_;
    ProgressAnimation *activation_;
};

// The filter bar of a performance page: the filter badge (with a green dot while any filter is on, inbound),
// "Filters", the date and agent chips (and on the inbound page the queue chip), and "Clear All" while a
// filter is on. Every label comes from the holder's latest state.
class PerformanceFilterBar : public QWidget {
    Q_OBJECT
public:
    PerformanceFilterBar(DisplayPerformanceCubit *cubit, bool outbound, QWidget *parent);
    void render(const DisplayPerformanceState &state);

    PerformanceFilterChip *dateChip() const { return date_; }
    PerformanceFilterChip *agentChip() const { return agent_; }
    PerformanceFilterChip *queueChip() const { return queue_; }
    QPushButton *clearAllButton() const { return clearAll_; }
    bool badgeActive() const { return badgeActive_; }
    bool badgeDot() const { return badgeActive_ && !outbound_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void chooseDates();
    void chooseOption(bool queue);
    void restyle();

    QPointer<DisplayPerformanceCubit> cubit_;
    bool outbound_;
    bool badgeActive_ = false;
    QLabel *badge_;
    QLabel *caption_;
    QWidget *divider_;
    PerformanceFilterChip *date_;
    PerformanceFilterChip *agent_;
    PerformanceFilterChip *queue_ = nullptr;
    QPushButton *clearAll_;
};

// The modal picker of one agent or queue for the performance filter, a card on the window's shared modal
// barrier. It asks the holder for the options once, narrows them by the search text and applies the chosen
// one through the holder, once, closing at once. A click beside the card, Escape, the close button or Cancel
// close it without a change.
class PerformanceOptionDialog : public QDialog {
    Q_OBJECT
public:
    enum class Kind { inboundAgent, inboundQueue, outboundAgent };
    struct Option {
        std::optional<int64_t> id;
        std::optional<QString> name;
        std::optional<QString> email;
    };

    PerformanceOptionDialog(QWidget *host, DisplayPerformanceCubit *cubit, Kind kind, std::optional<QString> current);
    static PerformanceOptionDialog *open(QWidget *context, DisplayPerformanceCubit *cubit, Kind kind,
                                         std::optional<QString> current);

    // What the list shows now: the names of its rows, or the status text in place of rows.
    QStringList shownNames() const;
    QString statusText() const;
    std::optional<QString> highlighted() const;
    std::optional<QString> selectedValue() const { return selectedValue_; }
    QLineEdit *searchField() const { return search_; }
    QPushButton *applyButton() const { return apply_; }
    // Taps the row showing name, as a click on it does.
    bool choose(const QString &name);
    void close();

    // Its full size (480 by 600, the outbound picker 460 by 580) whatever its rows; the barrier fits it into
    // a smaller window.
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

private:
    enum class ListState { loading, failed, ready };
    QCoro::Task<void> load();
    void showList();
    bool keeps(const Option &option) const;
    void applyChoice();

    QPointer<DisplayPerformanceCubit> cubit_;
    Kind kind_;
    QLineEdit *search_;
    QWidget *rows_;
    QVBoxLayout *rowsLayout_;
    QLabel *status_;
    QWidget *spinner_;
    QPushButton *apply_;
    QList<Option> options_;
    QList<performance_picker::OptionRow *> rowList_;
    ListState listState_ = ListState::loading;
    QString searchText_;
    std::optional<QString> selectedValue_;
    std::optional<QString> selectedName_;
};
