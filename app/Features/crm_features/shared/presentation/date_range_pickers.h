#pragma once

#include <QAbstractButton>
#include <QDate>
#include <QTime>
#include <QWidget>

#include <functional>

class QCalendarWidget;
class QTimeEdit;
class ProgressAnimation;

// The on/off switch of the date-range panel.
class RangeSwitch : public QAbstractButton {
public:
    explicit RangeSwitch(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {46, 26}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    ProgressAnimation *knob_;
};

// A card over the panel that picks a range of days: a month calendar (English names) between first and
// last; the first click picks the start, the second the end (either order). "Save" hands both days on,
// "Cancel" nothing; both close the card.
class RangeCalendarCard : public QWidget {
public:
    using Chosen = std::function<void(QDate first, QDate last)>;
    RangeCalendarCard(QDate first, QDate last, QDate rangeStart, QDate rangeEnd, Chosen onChosen, QWidget *parent);

    QCalendarWidget *calendar() const { return calendar_; }
    // As a click on that day would.
    void pick(QDate day);
    void save();
    void cancel();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showRange();

    QCalendarWidget *calendar_;
    QDate rangeStart_;
    QDate rangeEnd_;
    bool pickingEnd_ = false;
    Chosen onChosen_;
};

// A card over the panel that picks an hour and a minute on the 12-hour clock.
class TimePickerCard : public QWidget {
public:
    using Chosen = std::function<void(QTime time)>;
    TimePickerCard(const QString &title, QTime time, Chosen onChosen, QWidget *parent);

    QTimeEdit *editor() const { return editor_; }
    void confirm();
    void cancel();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimeEdit *editor_;
    Chosen onChosen_;
};
