#pragma once

#include <QWidget>

#include <memory>

class HttpClient;
class LoginCubit;
class WindowsLogin;

// The page of "/login": owns a plain HTTP client and the sign-in state holder for as long as it lives, and
// shows the desktop sign-in screen over them.
class LoginPage : public QWidget {
    Q_OBJECT
public:
    explicit LoginPage(QWidget *parent = nullptr);
    ~LoginPage() override;

    LoginCubit &cubit() const { return *cubit_; }
    WindowsLogin *windowsLogin() const { return login_; }

private:
    std::unique_ptr<HttpClient> client_;
    LoginCubit *cubit_;
    WindowsLogin *login_;
};
