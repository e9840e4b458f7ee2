#pragma once

#include "Features/crm_features/answerd_features/data/answered_response.h"
#include "Features/crm_features/outbound_features/data/outbound_response.h"

#include <QColor>
#include <QDateTime>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QVBoxLayout;
class QVariantAnimation;
class RecordingActionsBar;

// A round avatar with a diagonal gradient and a white icon; with a count, an amber badge on its corner.
class CompactCallAvatar : public QWidget {
public:
    CompactCallAvatar(QColor from, QColor to, const char *icon, int side, int count, QWidget *parent);
    QSize sizeHint() const override { return {side_ + 4, side_ + 4}; }
    int count() const { return count_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor from_;
    QColor to_;
    const char *icon_;
    int side_;
    int count_;
};

// A compact call row: a rounded card whose main row is always shown and whose lower section opens and closes
// on a tap (when the row can open), with a chevron that turns a quarter while open.
class CompactCallCard : public QWidget {
public:
    CompactCallCard(int expandMs, QWidget *parent);

    QHBoxLayout *mainRow() const { return mainRow_; }
    QVBoxLayout *trailing() const { return trailing_; }
    QVBoxLayout *expandedLayout() const { return expandedLayout_; }
    QWidget *expandedSection() const { return expanded_; }
    QWidget *chevron() const { return chevron_; }
    void setColors(QColor fill, QColor border);
    void setExpandable(bool expandable);
    bool isExpandable() const { return expandable_; }
    bool isExpanded() const { return open_; }
    void toggle();
    // Called with the opening share (0 to 1) while the section moves.
    std::function<void(double)> onExpandProgress;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QColor fill_;
    QColor border_;
    QHBoxLayout *mainRow_;
    QVBoxLayout *trailing_;
    QWidget *expanded_;
    QVBoxLayout *expandedLayout_;
    QWidget *chevron_;
    QVariantAnimation *expand_;
    bool expandable_ = true;
    bool open_ = false;
};

namespace compact_rows {

// "CALL DETAILS" and the like, with a thin line to the end of the row.
QWidget *sectionHeading(const QString &text, QWidget *parent);
// A tinted chip: icon, "label: " and the value in bold.
QWidget *detailChip(const char *icon, const QString &label, const QString &value, QWidget *parent);
// The clock row: date, two spaces, time and, when given, a dot and the extra text in the primary colour.
QWidget *timeRow(const std::optional<QString> &iso, const QString &longDatePattern, const QString &extra,
                 QWidget *parent);

// What an answered or outbound row shows and does.
struct RecordedCallLook {
    bool failed = false;
    bool hasListen = false;
    bool alwaysShowListen = true; // else the listen button and the bar only with a recording
    const char *directionIcon = nullptr;
    QString title;
    std::optional<QString> agent;
    std::optional<QString> callTimeIso;
    std::optional<QString> talkTime;
    std::optional<QString> ringTime;
    std::optional<QString> totalDuration;
    std::optional<QString> listenUrl;
    struct Detail {
        const char *icon;
        QString label;
        QString value;
    };
    QList<Detail> details;
    QString fileName;
    QString subject;
    QString text;
};
RecordedCallLook answeredLook(const AnsweredCall &call, const QDateTime &now);
RecordedCallLook outboundLook(const OutboundCall &call, const QDateTime &now);

} // namespace compact_rows

// The row of an answered or an outbound call: avatar, number, time and agent, status and talk chips, relative
// time, listen button and chevron; opened, the call's details and its recording bar.
class RecordedCallItem : public CompactCallCard {
public:
    RecordedCallItem(compact_rows::RecordedCallLook look, QWidget *parent);
    const compact_rows::RecordedCallLook &look() const { return look_; }
    QWidget *listenButton() const { return listen_; }
    RecordingActionsBar *recordingBar() const { return bar_; }
    void openListen();

private:
    compact_rows::RecordedCallLook look_;
    QWidget *listen_ = nullptr;
    RecordingActionsBar *bar_ = nullptr;
};
