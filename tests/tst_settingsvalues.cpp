#include "SettingsTypes.h"

#include <QTest>

using namespace TideWarden;
using namespace Qt::StringLiterals;

class SettingsValuesTest : public QObject
{
    Q_OBJECT

    template <typename E> static void checkCases(const QStringList &texts, const QList<E> &cases)
    {
        QCOMPARE(cases.size(), texts.size());
        for (qsizetype i = 0; i < cases.size(); ++i) {
            QCOMPARE(rawValue(cases[i]), texts[i]);
            QCOMPARE(fromRawValue<E>(texts[i]), std::optional(cases[i]));
            // Conversion back is exact: another letter case names no case.
            QCOMPARE(fromRawValue<E>(texts[i].toUpper()), std::nullopt);
            QCOMPARE(fromRawValue<E>(texts[i].at(0).toUpper() + texts[i].mid(1)), std::nullopt);
        }
    }

private slots:
    void enumerationsStoreTheirCaseNames()
    {
        checkCases(u"iconAndCount iconOnly watchedPorts"_s.split(u' '), allCases<MenuBarMode>());
        checkCases(u"localhost loopbackIP"_s.split(u' '),
                   QList{AddressHost::localhost, AddressHost::loopbackIP});
        checkCases(u"term int kill"_s.split(u' '), allCases<KillSignal>());
        checkCases(u"live every2 every10 onOpen"_s.split(u' '), allCases<RefreshMode>());
        checkCases(u"banner alert badgeOnly"_s.split(u' '), allCases<NotificationStyle>());
        QCOMPARE(fromRawValue<RefreshMode>(u""_s), std::nullopt);
    }

    void display_data()
    {
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<quint32>("modifiers");
        QTest::addColumn<QString>("display");
        QTest::newRow("default") << 35u << 2304u << u"Ctrl+Alt+P"_s;
        QTest::newRow("all four, in order") << 0u << 0x1B00u << u"Ctrl+Alt+Shift+Super+A"_s;
        QTest::newRow("control is Super") << 49u << 4096u << u"Super+Space"_s;
        QTest::newRow("return arrow") << 36u << 768u << u"Ctrl+Shift+Return"_s;
        QTest::newRow("other bits add nothing")
            << 122u << (0x100u | 0x1u | 0x10000u) << u"Ctrl+F1"_s;
        QTest::newRow("no modifier, unknown key") << 53u << 0u << u"Key 53"_s;
    }
    void display()
    {
        QFETCH(quint32, keyCode);
        QFETCH(quint32, modifiers);
        QTEST((HotKeyCombo{keyCode, modifiers}.display()), "display");
    }

    void keyNamesCoverTheTable()
    {
        const QString letters = u"ASDFHGZXCV?BQWERYT"_s; // codes 0 to 17; 10 has no key
        for (quint32 code = 0; code < quint32(letters.size()); ++code)
            QCOMPARE(HotKeyCombo::keyName(code), code == 10 ? u"Key 10"_s : QString(letters[code]));
        const QList<std::pair<quint32, QString>> others{
            {31, u"O"_s},      {35, u"P"_s},
            {32, u"U"_s},      {34, u"I"_s},
            {37, u"L"_s},      {38, u"J"_s},
            {40, u"K"_s},      {45, u"N"_s},
            {46, u"M"_s},      {29, u"0"_s},
            {18, u"1"_s},      {19, u"2"_s},
            {20, u"3"_s},      {21, u"4"_s},
            {23, u"5"_s},      {22, u"6"_s},
            {26, u"7"_s},      {28, u"8"_s},
            {25, u"9"_s},      {49, u"Space"_s},
            {36, u"Return"_s}, {122, u"F1"_s},
            {120, u"F2"_s},    {99, u"F3"_s},
            {118, u"F4"_s},    {4294967295u, u"Key 4294967295"_s},
        };
        for (const auto &[code, name] : others)
            QCOMPARE(HotKeyCombo::keyName(code), name);
    }

    void carbonModifiers_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("flags");
        QTest::addColumn<quint32>("mask");
        QTest::newRow("none") << Qt::KeyboardModifiers() << 0u;
        QTest::newRow("Ctrl is command")
            << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::KeypadModifier) << 256u;
        QTest::newRow("all four") << (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier |
                                      Qt::MetaModifier)
                                  << 6912u;
        QTest::newRow("Meta is control") << Qt::KeyboardModifiers(Qt::MetaModifier) << 4096u;
        QTest::newRow("Alt and Shift")
            << (Qt::AltModifier | Qt::ShiftModifier | Qt::GroupSwitchModifier) << 2560u;
    }
    void carbonModifiers()
    {
        QFETCH(Qt::KeyboardModifiers, flags);
        QTEST(HotKeyCombo::carbonModifiers(flags), "mask");
    }
};

QTEST_GUILESS_MAIN(SettingsValuesTest)
#include "tst_settingsvalues.moc"
