#pragma once

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <vector>

class OnScreenWatch;
class PermissionRecheck;
class QLabel;
class QVBoxLayout;
class QVariantAnimation;

// The button that checks the permissions again: "Check Again", or a progress ring and
// "Checking permissions…" (disabled) while a check started from it runs.
class CheckAgainButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CheckAgainButton(QWidget *parent);
    void setChecking(bool checking);
    bool isChecking() const { return checking_; }
    QSize sizeHint() const override { return {400, 48}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool checking_ = false;
    QElapsedTimer spin_;
    QTimer frames_;
};

// Fills the window while the app mode is noPermission: the account has no permissions. It
// re-checks every 5 seconds and on "Check Again", and switches the app mode as soon as the list
// grants the dashboard or the phone; its "Sign Out" leaves for another account (the settings'
// confirmation and words). The other texts are English only. Its ambient animations run only
// while it can be seen.
class NoPermissionScreen : public QWidget {
    Q_OBJECT
public:
    explicit NoPermissionScreen(QWidget *parent = nullptr);

    static QString supportEmail();

    PermissionRecheck *recheck() const { return recheck_; }
    CheckAgainButton *checkAgainButton() const { return checkAgain_; }
    // For screenshots and tests: the ambient animations held at a chosen moment.
    void holdAnimationsAt(qint64 elapsedMs);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void startEntrance(QVBoxLayout *outer);
    void copySupportEmail();
    void tick();
    qint64 moment() const;
    QRectF blobRect(int index, qint64 elapsedMs) const;

    PermissionRecheck *recheck_;
    CheckAgainButton *checkAgain_;
    QWidget *card_;
    QWidget *lockIcon_;
    QWidget *copiedBar_;
    OnScreenWatch *onScreen_;
    QVariantAnimation *entrance_ = nullptr;
    QTimer ambient_;
    QElapsedTimer clock_;
    qint64 heldAt_ = -1;
    qint64 paintedAt_ = 0;
    QPixmap background_;
    bool backgroundDark_ = false;
    std::vector<QPixmap> blobs_;
};
