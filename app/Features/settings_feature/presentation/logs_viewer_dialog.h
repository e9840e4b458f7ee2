#pragma once

#include <QDialog>
#include <QFileInfoList>
#include <QPointer>

class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;

// The application's log files, newest first, one at a time as plain text; Copy and Refresh.
class LogsViewerDialog : public QDialog {
    Q_OBJECT
public:
    explicit LogsViewerDialog(bool isDark, QWidget *parent = nullptr);

    // Lists the files again and shows the newest.
    void loadLogFiles();
    void selectLogFile(const QFileInfo &file);

    const QFileInfoList &logFiles() const { return logFiles_; }
    QString selectedFileName() const { return selectedFileName_; }
    QString shownText() const;
    // 500 by 600 when the window has room; a barrier makes it smaller when not.
    QSize sizeHint() const override { return {500, 600}; }

private:
    void rebuildChips();
    void copyContent();

    bool isDark_;
    QFileInfoList logFiles_;
    std::optional<QString> selectedContent_;
    QString selectedFileName_;
    QLabel *fileName_;
    QHBoxLayout *chips_;
    QStackedWidget *body_;
    QPlainTextEdit *text_;
};
