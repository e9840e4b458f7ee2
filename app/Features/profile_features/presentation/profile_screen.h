#pragma once

#include <QWidget>

class QPushButton;

// The profile page ("/profile"): account cards and sign-out, compact and desktop bodies.
class ProfileScreen : public QWidget {
public:
    explicit ProfileScreen(QWidget *parent = nullptr);
};

// The profile's cards; the desktop body adds Unregister. `mobile` picks the compact body: its
// sign-out lands on "/login", the desktop's on the splash screen.
class ProfileView : public QWidget {
public:
    ProfileView(bool mobile, QWidget *parent = nullptr);

    QPushButton *logoutButton() const { return logout_; }
    QPushButton *unregisterButton() const { return unregister_; }

private:
    QPushButton *logout_;
    QPushButton *unregister_ = nullptr;
};
