#pragma once

#include <QAbstractButton>
#include <QRectF>
#include <QWidget>

class BusySpinner;
class QVBoxLayout;
class StatusSelectorModel;
class StatusPill;
class StatusMenu;
class SipOfflineCard;

// The agent's presence selector at the top of the dial panel: the SIP offline card while the
// extension is not registered or the server reports the agent offline, a spinner while loading,
// else the status pill and, while open, the menu of the company's statuses below it.
class CompactStatusDropdown : public QWidget {
    Q_OBJECT
public:
    explicit CompactStatusDropdown(QWidget *parent = nullptr);
    ~CompactStatusDropdown() override;

    StatusSelectorModel *model() const { return model_; }
    bool isExpanded() const { return isExpanded_; }
    void setExpanded(bool expanded);

    StatusPill *pill() const { return pill_; }
    StatusMenu *menu() const { return menu_; }
    SipOfflineCard *offlineCard() const { return offlineCard_; }

private:
    void render();

    StatusSelectorModel *model_;
    SipOfflineCard *offlineCard_;
    QWidget *loadingRow_;
    StatusPill *pill_;
    StatusMenu *menu_;
    bool isExpanded_ = false;
};

// The capsule with the current status: dot, label (from 130 px), elapsed time and arrow (from 92 px).
class StatusPill : public QAbstractButton {
    Q_OBJECT
public:
    StatusPill(StatusSelectorModel *model, QWidget *parent);

    void setExpanded(bool expanded);
    // What the pill reads, as painted: the label and, when shown, " · " and the elapsed time.
    QString shownText() const;
    bool showsLabel() const { return width() >= 130; }
    bool showsArrow() const { return width() >= 92; }
    QSize sizeHint() const override { return {200, 36}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void placeSpinner();

    StatusSelectorModel *model_;
    BusySpinner *spinner_;
    bool expanded_ = false;
};

// The list of the company's statuses; a row's click chooses it.
class StatusMenu : public QWidget {
    Q_OBJECT
public:
    StatusMenu(StatusSelectorModel *model, QWidget *parent);

    void rebuild();
    QList<QAbstractButton *> rows() const;

Q_SIGNALS:
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    StatusSelectorModel *model_;
};

// Shown in place of the selector while calls cannot be made: the reason and a Retry of the SIP
// registration.
class SipOfflineCard : public QWidget {
    Q_OBJECT
public:
    SipOfflineCard(StatusSelectorModel *model, QWidget *parent);

    QAbstractButton *retryButton() const { return retry_; }
    bool isWide() const { return width() >= 178; }
    QString message() const;
    QSize sizeHint() const override { return {260, 56}; }
    QSize minimumSizeHint() const override { return {60, 46}; }

    void refresh();

    // Where the card paints its parts at its present size and direction; empty rectangles are not painted.
    struct Layout {
        QRectF tile;
        QRectF title;
        QString titleText; // elided only when the card has no room for it
        QRectF badge;
        QRectF message;
        QString messageText;
    };
    Layout layoutNow() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    QColor accent() const;
    QFont titleFont() const;
    QFont badgeFont() const;
    QFont messageFont() const;
    static QString badgeText();

    StatusSelectorModel *model_;
    QAbstractButton *retry_;
};
