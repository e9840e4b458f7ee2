#pragma once

#include "Features/auth_feature/data/models/login_response.h"

#include <QWidget>

#include <functional>

class HomeCubit;
class QGraphicsOpacityEffect;
class QVBoxLayout;

// One status in the menu: its icon and name ("Unknown" without one); the selected entry is tinted with its
// colour and carries a check badge.
class StatusMenuItem : public QWidget {
public:
    StatusMenuItem(const Status &status, bool isSelected, std::function<void()> onTap, QWidget *parent = nullptr);

    QString name() const;
    bool isSelected() const { return isSelected_; }
    QSize sizeHint() const override { return {240, 52}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Status status_;
    bool isSelected_;
    std::function<void()> onTap_;
    bool isHovered_ = false;
};

// The layer of an open status menu over the whole window: a tap beside the panel closes it. The panel follows
// the holder: a spinner until the statuses are there, then "Set Your Status" and one entry per status.
class StatusMenuOverlay : public QWidget {
    Q_OBJECT
public:
    StatusMenuOverlay(HomeCubit *cubit, QRect panelArea, QWidget *host);

    void setOpacity(qreal opacity);
    QWidget *panel() const { return panel_; }
    QList<StatusMenuItem *> items() const { return items_; }

Q_SIGNALS:
    void dismissRequested();
    void chosen(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();

    HomeCubit *cubit_;
    QWidget *panel_;
    QVBoxLayout *entries_;
    QGraphicsOpacityEffect *fade_;
    QRect panelArea_;
    QList<StatusMenuItem *> items_; // the entries of the current build, owned by the panel
};
