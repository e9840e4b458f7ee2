#pragma once

#include "Features/layout/logic/phone_panel_columns.h"

#include <QPointer>
#include <QWidget>

class PhonePanelCubit;
class QAbstractButton;
class QLabel;
class QVariantAnimation;

// The History / Dialer switch of the side panel's header. The History segment is there only while
// caller numbers may be shown; a selected segment is tinted brand green.
class PanelSegmentedNav : public QWidget {
    Q_OBJECT
public:
    PanelSegmentedNav(const PhonePanelColumns &columns, QWidget *parent);
    void setColumns(const PhonePanelColumns &columns);

Q_SIGNALS:
    void historyToggled();
    void phoneTabToggled();

private:
    QAbstractButton *history_;
    QWidget *separator_;
    QAbstractButton *dialer_;
};

// The side panel's content: the header with the History / Dialer switch and the close button,
// then the call-history column (260 px) and the dial column, or "Phone tools hidden".
class PhoneAndHistoryPanel : public QWidget {
    Q_OBJECT
public:
    PhoneAndHistoryPanel(const PhonePanelColumns &columns, QWidget *parent);

    // Shows and hides the columns; none is built anew.
    void setColumns(const PhonePanelColumns &columns);

Q_SIGNALS:
    void closeRequested();
    void historyToggled();
    void phoneTabToggled();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PanelSegmentedNav *segments_;
    QWidget *history_;
    QWidget *divider_;
    QWidget *dialPanel_;
    QLabel *toolsHidden_;
};

// The phone side panel on the right of the workspace. It slides open and closed over 280 ms
// (ease-in-out cubic) following PhonePanelCubit; its content is laid out at the full width, anchored
// to the right edge and clipped, and is disposed at an open factor of 0.001 or less (the dial panel
// starts anew on the next opening).
class PhonePanelContainer : public QWidget {
    Q_OBJECT
public:
    static constexpr int slideMs = 280;

    PhonePanelContainer(PhonePanelCubit *panel, const PhonePanelColumns &columns, QWidget *parent);

    // A change of width takes effect at once.
    void setColumns(const PhonePanelColumns &columns);
    const PhonePanelColumns &columns() const { return columns_; }
    double openFactor() const { return factor_; }
    int targetWidth() const { return shownColumns().width(); }
    // The agent's columns as the panel's state shows them (a live call keeps the dialer).
    PhonePanelColumns shownColumns() const;
    PhoneAndHistoryPanel *content() const { return content_; }

Q_SIGNALS:
    void historyToggled();
    void phoneTabToggled();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void followPanel();
    void applyFactor(double factor);
    void rebuildContent();
    void placeContent();

    PhonePanelCubit *panel_;
    PhonePanelColumns columns_;
    QVariantAnimation *slide_;
    double factor_ = 0;
    QPointer<PhoneAndHistoryPanel> content_;
};
