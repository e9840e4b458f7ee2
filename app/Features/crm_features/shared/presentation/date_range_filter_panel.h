#pragma once

#include "Features/crm_features/shared/logic/date_range_draft.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class ProgressAnimation;
class RangeSwitch;
class RangeCalendarCard;
class TimePickerCard;

// What a caller gives the date-range panel.
struct DateRangePanelConfig {
    bool isDesktop = true; // the centred dialog; false: the bottom sheet
    QString title;
    std::optional<QString> initialStartDate;
    std::optional<QString> initialEndDate;
    std::optional<QDateTime> maxDate; // only its day counts
    std::function<void(const QString &start, const QString &end)> onApply;
};

// The content of the date-range panel: six presets, the range summary that opens the calendar, the optional
// times of day and the buttons. It renders its DateRangeDraft; "Apply filter" hands the ordered range to the
// caller once, then asks to be closed, as "Cancel" and the close button do without applying.
class DateRangeFilterPanel : public QWidget {
    Q_OBJECT
public:
    explicit DateRangeFilterPanel(DateRangePanelConfig config, QWidget *parent = nullptr);

    const DateRangeDraft &draft() const { return draft_; }
    static QString presetLabel(DateRangeDraft::Preset preset);

    void applyPreset(DateRangeDraft::Preset preset);
    RangeCalendarCard *openCalendar();
    void setIncludeTime(bool include);
    TimePickerCard *pickTime(bool startEnd);
    void apply();
    void cancel();

    // The texts the summary shows: date and, while times are used, time of each end.
    QString fromText() const;
    QString toText() const;
    bool timeEditorsShown() const;
    QPushButton *presetButton(DateRangeDraft::Preset preset) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void closeRequested();
    // The content's height changed (the time editors slide in or out).
    void contentResized();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildPresetChips();
    QWidget *buildRangeSummary();
    QWidget *buildTimeToggle();
    QWidget *buildTimeEditors();
    QWidget *buildActions();
    void refresh();
    void restyle();
    void followTimeAnimation();
    void cover(QWidget *card);

    DateRangePanelConfig config_;
    DateRangeDraft draft_;
    bool applied_ = false;
    QList<QPushButton *> presets_;
    QLabel *title_ = nullptr;
    QLabel *subtitle_ = nullptr;
    QPushButton *close_ = nullptr;
    QWidget *summary_ = nullptr;
    QLabel *fromDate_ = nullptr;
    QLabel *fromTime_ = nullptr;
    QLabel *toDate_ = nullptr;
    QLabel *toTime_ = nullptr;
    QLabel *toggleCaption_ = nullptr;
    RangeSwitch *switch_ = nullptr;
    QWidget *timeEditors_ = nullptr;
    QPushButton *startTime_ = nullptr;
    QPushButton *endTime_ = nullptr;
    QPushButton *cancel_ = nullptr;
    QPushButton *apply_ = nullptr;
    ProgressAnimation *timeAnim_ = nullptr;
    QWidget *body_ = nullptr;
    QList<QLabel *> iconLabels_;
};
