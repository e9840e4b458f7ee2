/*
 * Tries label_fit::cutTexts on single widgets at exact widths, then uses it to judge the
 * application's own eliding labels. The first test reads a table of widget kind, text, width and
 * expected verdict, builds the widget and compares. The second squeezes a row as far as it will go
 * and asks what is left of the label's text. Both show the window before judging, because the
 * widths come from its layout.
 */
#include "Features/crm_features/shared/presentation/crm_list_parts.h"
#include "core/widgets/elided_label.h"

#include "support/label_fit.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include <QtTest>

// The checks the screen walks read every screen with: each kind of widget, shown at a width that holds its text and
// at one that does not, is reported exactly when it cuts its text or keeps nothing of it.
class TextFitTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The column "cut" is the verdict expected from the check. For an eliding label a shortened
    // text is no fault in itself: at 60 pixels part of the name remains and counts as fine, at 12
    // and 2 nothing readable does.
    void reportsWhatIsCut_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("cut");
        const QString name = QStringLiteral("Layla Saeed Al Mansouri");
        QTest::newRow("label that holds its text") << "label" << name << 400 << false;
        QTest::newRow("label narrower than its text") << "label" << name << 40 << true;
        QTest::newRow("label empty by intent") << "label" << QString() << 40 << false;
        QTest::newRow("eliding label keeping part of its text") << "elided" << name << 60 << false;
        QTest::newRow("eliding label keeping only the ellipsis") << "elided" << name << 12 << true;
        QTest::newRow("eliding label keeping nothing") << "elided" << name << 2 << true;
        QTest::newRow("button that holds its text") << "button" << name << 400 << false;
        QTest::newRow("button narrower than its text") << "button" << name << 60 << true;
        QTest::newRow("placeholder that fits its field") << "field" << QStringLiteral("Search") << 300 << false;
        QTest::newRow("placeholder cut by its field") << "field" << QStringLiteral("Search tickets") << 50 << true;
        QTest::newRow("tabs that hold their texts") << "tabs" << name << 600 << false;
        QTest::newRow("tabs wider than their bar") << "tabs" << name << 30 << true;
    }

    void reportsWhatIsCut() {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(bool, cut);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Lifts the layout's hold on the window's size; otherwise its minimum would keep the
        // window from shrinking to the 2 pixels of the narrowest row.
        layout->setSizeConstraint(QLayout::SetNoConstraint);
        QWidget *widget = nullptr;
        if (kind == u"label") {
            widget = new QLabel(text);
            widget->setMinimumWidth(0);
            // Ignored makes the layout disregard the width the text asks for, so the widget gets
            // exactly what the window offers. The other kinds are set up the same way.
            widget->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        } else if (kind == u"elided") {
            // As an eliding label shows it: cut to its width with an ellipsis, the whole text in "fullText".
            auto *label = new QLabel(QFontMetrics(window.font()).elidedText(text, Qt::ElideRight, width));
            label->setProperty("fullText", text);
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            widget = label;
        } else if (kind == u"button") {
            widget = new QPushButton(text);
            widget->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        } else if (kind == u"field") {
            auto *field = new QLineEdit;
            field->setPlaceholderText(text);
            field->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            widget = field;
        } else {
            auto *bar = new QTabBar;
            bar->setElideMode(Qt::ElideRight);
            // Without scroll buttons a bar that is too narrow has to squeeze and elide its tabs
            // instead of scrolling them out of sight.
            bar->setUsesScrollButtons(false);
            bar->setExpanding(true);
            bar->addTab(text);
            bar->addTab(QStringLiteral("Blind transfer"));
            bar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            widget = bar;
        }
        layout->addWidget(widget);
        window.resize(width, 60);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Makes sure the row really tests the width it names before the verdict is compared.
        QCOMPARE(widget->width(), width);
        const QStringList found = label_fit::cutTexts({widget});
        // Passes when exactly one side holds: a label at 40 pixels gives a non-empty list with cut
        // true, one at 400 an empty list with cut false.
        QVERIFY2(found.isEmpty() != cut, qPrintable(found.join(u'\n')));
    }

    // The application's eliding labels give way down to a letter and the ellipsis, never to the ellipsis alone,
    // however narrow their row.
    void elidingLabelsKeepALetter_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("list cell") << "cell";
        QTest::newRow("phone panel name") << "name";
    }

    void elidingLabelsKeepALetter() {
        QFETCH(QString, kind);
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        const QString name = QStringLiteral("Layla Saeed Al Mansouri");
        QLabel *label = nullptr;
        if (kind == u"cell") {
            label = crm_list::elidedLabel(name, nullptr);
        } else {
            auto *headline = new ElidedLabel;
            headline->setFullText(name);
            label = headline;
        }
        layout->addWidget(label, 1);
        // A neighbour that competes for the width, so the label cannot simply take the whole row.
        layout->addWidget(new QLabel(QStringLiteral("beside it")));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Far less than the row can shrink to. This layout keeps its default constraint, unlike
        // the one above, so the window stops at the row's minimum and the label at its least
        // width.
        window.resize(2, 40);
        // Waits until the label has shortened its text; judged earlier, the full name could pass
        // untested.
        QTRY_VERIFY(label->text() != name);
        const QStringList found = label_fit::cutTexts({label});
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
        // "L…" counts 2 characters and a lone "…" counts 1, so 2 is the least that still holds a
        // letter.
        QVERIFY2(label->text().size() >= 2, qPrintable(label->text()));
    }
};

QTEST_MAIN(TextFitTest)
#include "test_text_fit.moc"
