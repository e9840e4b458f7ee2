#pragma once

#include "Features/dial_features/dial_panel/logic/dial_panel_state.h"

#include <QList>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

// What the call's audio lacks, one line each, kept beside the call's controls for as long as it
// lasts (the bars that said it began are gone after two seconds). Hidden while nothing is amiss.
// The lines wrap rather than lose words; a view too short for all of them scrolls them.
class CallAudioMarks : public QWidget {
    Q_OBJECT
public:
    explicit CallAudioMarks(QWidget *parent = nullptr);

    void render(const DialPanelState &state);

    QList<CallAudioMark> marks() const { return marks_; }
    // The words on show, in order.
    QStringList texts() const;
    // Whether some lines are out of sight, to scroll to.
    bool scrolls() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Line;

    // The height all the lines take at width.
    int linesHeight(int width) const;

    QScrollArea *scroll_;
    QWidget *content_;
    QVBoxLayout *column_;
    QList<Line *> lines_;
    QList<CallAudioMark> marks_;
};
