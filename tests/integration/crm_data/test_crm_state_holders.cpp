#include <QtTest>
class CrmStateHoldersTest : public QObject {
    Q_OBJECT
};
QTEST_GUILESS_MAIN(CrmStateHoldersTest)
#include "test_crm_state_holders.moc"
