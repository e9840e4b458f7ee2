// The shared labels, badges and tooltips that screens build server and caller text with: each shows a text
// that looks like markup as it is, so every screen made of them does too.

#include "Features/crm_features/shared/presentation/call_page_parts.h"
#include "Features/crm_features/shared/presentation/crm_form_inputs.h"
#include "Features/crm_features/shared/presentation/crm_list_parts.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/crm_features/shared/presentation/crm_section_parts.h"
#include "Features/crm_features/tickets_features/presentation/desktop/ticket_look.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/plain_text.h"
#include "support/shown_text.h"

#include <QLabel>
#include <QWidget>
#include <QtTest>

namespace {

// The label inside a composite part that shows the text.
QLabel *labelShowing(const QWidget *part, const QString &text) {
    // The match is on the label's stored text, character for character, and the first hit wins. A
    // caption that was escaped or shortened is therefore not found.
    for (QLabel *label : part->findChildren<QLabel *>())
        if (label->text() == text)
            return label;
    // The caller turns this null into a test failure with QVERIFY(label).
    return nullptr;
}

} // namespace

// Each data row names a part and a sample text. The test slot builds that part under a throwaway
// parent, finds the QLabel inside it and compares what a user would see with the sample. A new
// shared part needs a row in the table and a branch in the if chain, since an unknown name falls
// through to the tooltip case.
class PlainTextPartsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sharedPartsShowServerTextAsItIs_data() {
        QTest::addColumn<QString>("part");
        QTest::addColumn<bool>("hasTip");
        QTest::addColumn<QString>("text");
        const QList<std::pair<const char *, bool>> parts = {
            {"dial panel name", false}, {"crm list cell", true},         {"call page text", false},
            {"call page pill", false},  {"ticket status", false},        {"required caption", false},
            {"crm date value", false},  {"crm date placeholder", false}, {"empty state", false},
            {"error detail", false},    {"plain tooltip", true}};
        // The samples cover whole tags, an entity, bare special characters, and a tag followed by
        // a line break. If the second were read as markup it would show as "Tom & Jerry" and
        // differ from the input.
        const QStringList texts = {QStringLiteral("<b>x</b><img src=x>"), QStringLiteral("Tom &amp; Jerry"),
                                   QStringLiteral("R&D > 2"), QStringLiteral("<h1>Sales</h1>\nline two")};
        // Eleven parts times four texts give 44 rows, with names such as "crm list cell 1".
        for (const auto &[part, hasTip] : parts) {
            for (int i = 0; i < texts.size(); ++i)
                QTest::addRow("%s %d", part, i) << QString::fromLatin1(part) << hasTip << texts[i];
        }
    }
    void sharedPartsShowServerTextAsItIs() {
        QFETCH(QString, part);
        QFETCH(bool, hasTip);
        QFETCH(QString, text);
        QWidget parent;
        // The width leaves room for the samples, because the comparison below expects the whole
        // text and not a shortened one.
        parent.resize(2000, 200);
        QLabel *label = nullptr;
        if (part == u"dial panel name") {
            auto *name = new ElidedLabel(&parent);
            name->resize(2000, 40);
            name->setFullText(text);
            label = name;
        } else if (part == u"crm list cell") {
            label = crm_list::elidedLabel(text, &parent);
        } else if (part == u"call page text") {
            label = call_page::text(text, Qt::black, 12, &parent);
        } else if (part == u"call page pill") {
            label = call_page::pill(text, Qt::red, &parent);
        } else if (part == u"ticket status") {
            label = ticket_look::statusBadge(text, &parent);
        } else if (part == u"required caption") {
            // Rich text for the red mark, built around the escaped caption.
            label = crmCaption(text, true, &parent);
        } else if (part == u"crm date value" || part == u"crm date placeholder") {
            // The value is the stored one as the server sent it; the placeholder names the server's field.
            const bool value = part == u"crm date value";
            // Only one of the two strings carries the sample. In the placeholder case the value is
            // left empty, so a label showing the sample can only be the placeholder.
            auto *date =
                new CrmDateInput(QStringLiteral("Due"), false, value ? QStringLiteral("Select") : text, &parent);
            date->setText(value ? text : QString());
            label = labelShowing(date, text);
        } else if (part == u"empty state") {
            QWidget *state = crm_section::emptyState(CrmIcon::search, text, text, nullptr);
            // The state is built without a parent, so this hands it to the local widget, which
            // deletes it at the end of the row.
            state->setParent(&parent);
            label = labelShowing(state, text);
        } else if (part == u"error detail") {
            // The fixed title differs from the samples, so the label found has to come from the
            // detail argument.
            label = labelShowing(crm_page::errorView(
                                     QStringLiteral("Failed to load"), text, [] {}, &parent),
                                 text);
        } else {
            // The sample goes only into the tooltip here; the label itself shows "i", which is why
            // the text comparison below skips this part.
            label = new QLabel(QStringLiteral("i"), &parent);
            label->setTextFormat(Qt::PlainText);
            setPlainToolTip(label, text);
        }
        QVERIFY(label);
        // The required mark adds to the shown text, so "R&D > 2" is expected as "R&D > 2 *". That
        // label is rich text by design and skips the markup check, but the comparison of shown
        // text would still reveal a swallowed tag.
        const QString suffix = part == u"required caption" ? QStringLiteral(" *") : QString();
        if (suffix.isEmpty())
            QVERIFY(!shown_text::rendersAsMarkup(label));
        if (part != u"plain tooltip" && !text.contains(u'\n')) // a one-line label may cut a second line
            QCOMPARE(shown_text::ofLabel(label), text + suffix);
        // This works in both directions: a missing tooltip fails, and so does an unexpected one.
        QCOMPARE(!label->toolTip().isEmpty(), hasTip);
        if (hasTip)
            QCOMPARE(shown_text::ofToolTip(label->toolTip()), text);
    }

    // Markup wrapped around an empty string would no longer be empty, and Qt would then pop up a
    // blank tooltip.
    void anEmptyTooltipStaysEmpty() { QCOMPARE(plainToolTip(QString()), QString()); }

    // A label cut to its width still tells its whole text, so a screen reader (or a test) reads the name, not
    // its start.
    void elidingLabelsTellTheirWholeText_data() {
        QTest::addColumn<QString>("part");
        QTest::newRow("dial panel name") << QStringLiteral("dial panel name");
        QTest::newRow("crm list cell") << QStringLiteral("crm list cell");
    }
    void elidingLabelsTellTheirWholeText() {
        QFETCH(QString, part);
        const QString text = QStringLiteral("<b>Mk</b> Amira Haddad of the Support & Billing queue, second line");
        QWidget parent;
        parent.resize(60, 40);
        QLabel *label = nullptr;
        if (part == u"dial panel name") {
            auto *name = new ElidedLabel(&parent);
            name->setFullText(text);
            label = name;
        } else {
            label = crm_list::elidedLabel(text, &parent);
        }
        // At 60 pixels the long sample cannot fit, which forces the cut that the checks below rely
        // on.
        label->resize(60, 30);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        // Without proof that the text was really cut, the next check would also pass on a label
        // that does not shorten at all.
        QVERIFY(label->text() != text);
        // The property is read by name, so the same check serves both kinds of label without a
        // common class.
        QCOMPARE(label->property("fullText").toString(), text);
    }
};

QTEST_MAIN(PlainTextPartsTest)
#include "test_plain_text_parts.moc"
