/*
 * Checks the value types of the settings without opening a window. Enumerations are turned into
 * their stored text and back, and a text that differs in letter case must give nothing. Hot keys
 * are checked in three parts: the name of a key code, the modifier mask made from Qt's flags, and
 * the complete text built from both. Those three are table-driven, each data function filling the
 * rows that its test then reads. The tests share no state and can run in any order.
 */
#include "SettingsTypes.h"

#include <QTest>

using namespace TideWarden;
using namespace Qt::StringLiterals;

class SettingsValuesTest : public QObject
{
    Q_OBJECT

    template <typename E> static void checkCases(const QStringList &texts, const QList<E> &cases)
    {
        // Comes before the loop because a failed QCOMPARE returns from this function, so texts[i]
        // stays within the list. The return leaves this helper alone; the calling test goes on to
        // its next list.
        QCOMPARE(cases.size(), texts.size());
        for (qsizetype i = 0; i < cases.size(); ++i) {
            QCOMPARE(rawValue(cases[i]), texts[i]);
            QCOMPARE(fromRawValue<E>(texts[i]), std::optional(cases[i]));
            // Conversion back is exact: another letter case names no case.
            QCOMPARE(fromRawValue<E>(texts[i].toUpper()), std::nullopt);
            // Capitalises the first letter alone, so "iconOnly" becomes "IconOnly", which must
            // name no case. at(0) needs a text that is not empty.
            QCOMPARE(fromRawValue<E>(texts[i].at(0).toUpper() + texts[i].mid(1)), std::nullopt);
        }
    }

private slots:
    // The stored texts are spelled out in the order of the cases, so renaming or reordering a case
    // fails here.
    void enumerationsStoreTheirCaseNames()
    {
        checkCases(u"iconAndCount iconOnly watchedPorts"_s.split(u' '), allCases<MenuBarMode>());
        // The cases are listed by hand here, so this line checks the texts but not the order of an
        // allCases list.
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
        // 2304 is 0x900, that is 0x100 (Ctrl) plus 0x800 (Alt), and key code 35 is P.
        QTest::newRow("default") << 35u << 2304u << u"Ctrl+Alt+P"_s;
        // 0x1B00 is 0x1000 + 0x800 + 0x200 + 0x100. The text has a fixed order, Ctrl, Alt, Shift,
        // Super, which is not the numeric order of the bits.
        QTest::newRow("all four, in order") << 0u << 0x1B00u << u"Ctrl+Alt+Shift+Super+A"_s;
        QTest::newRow("control is Super") << 49u << 4096u << u"Super+Space"_s;
        // 768 is 0x300: 0x100 for Ctrl and 0x200 for Shift.
        QTest::newRow("return arrow") << 36u << 768u << u"Ctrl+Shift+Return"_s;
        // Of the three bits 0x100 alone has a name; 0x1 and 0x10000 must leave no trace in the
        // text.
        QTest::newRow("other bits add nothing")
            << 122u << (0x100u | 0x1u | 0x10000u) << u"Ctrl+F1"_s;
        QTest::newRow("function key") << 96u << 0x100u << u"Ctrl+F5"_s;
        QTest::newRow("keypad key") << 87u << 0x900u << u"Ctrl+Alt+Keypad 5"_s;
        // A code without a name falls back to "Key " and its number, and without modifiers there
        // is no leading plus sign.
        QTest::newRow("no modifier, no such key on a PC") << 10u << 0u << u"Key 10"_s;
    }
    void display()
    {
        QFETCH(quint32, keyCode);
        QFETCH(quint32, modifiers);
        // The outer parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QTEST((HotKeyCombo{keyCode, modifiers}.display()), "display");
    }

    // Three groups of rows: the main table, further PC keys, and codes that must fall back to "Key
    // " and the number, up to 4294967295, the largest quint32.
    void keyName_data()
    {
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("name");
        // The whole table: letters, digits, Space, Return and F1 to F4.
        const QList<std::pair<quint32, const char *>> table{
            {0, "A"},      {11, "B"},      {8, "C"},    {2, "D"},    {14, "E"},  {3, "F"},
            {5, "G"},      {4, "H"},       {34, "I"},   {38, "J"},   {40, "K"},  {37, "L"},
            {46, "M"},     {45, "N"},      {31, "O"},   {35, "P"},   {12, "Q"},  {15, "R"},
            {1, "S"},      {17, "T"},      {32, "U"},   {9, "V"},    {13, "W"},  {7, "X"},
            {16, "Y"},     {6, "Z"},       {29, "0"},   {18, "1"},   {19, "2"},  {20, "3"},
            {21, "4"},     {23, "5"},      {22, "6"},   {26, "7"},   {28, "8"},  {25, "9"},
            {49, "Space"}, {36, "Return"}, {122, "F1"}, {120, "F2"}, {99, "F3"}, {118, "F4"},
        };
        // The name goes through "%s" because addRow takes a printf format as its first argument.
        for (const auto &[code, name] : table)
            QTest::addRow("%s", name) << code << QString::fromLatin1(name);
        // The other keys of a PC keyboard by the names desktops give them.
        const QList<std::pair<quint32, const char *>> others{
            {53, "Escape"},    {51, "Backspace"}, {48, "Tab"},          {96, "F5"},
            {111, "F12"},      {114, "Insert"},   {117, "Delete"},      {115, "Home"},
            {119, "End"},      {116, "Page Up"},  {121, "Page Down"},   {123, "Left"},
            {126, "Up"},       {105, "Print"},    {107, "Scroll Lock"}, {113, "Pause"},
            {71, "Num Lock"},  {27, "-"},         {42, "\\"},           {50, "`"},
            {82, "Keypad 0"},  {92, "Keypad 9"},  {69, "Keypad +"},     {76, "Keypad Enter"},
            {72, "Volume Up"}, {74, "Mute"},
        };
        for (const auto &[code, name] : others)
            QTest::addRow("%s", name) << code << QString::fromLatin1(name);
        // Codes with no key on a PC keyboard, also ones between table entries.
        for (const quint32 code : {10u, 93u, 102u, 4294967295u})
            QTest::addRow("code %u", code) << code << u"Key "_s + QString::number(code);
    }
    void keyName()
    {
        QFETCH(quint32, code);
        QTEST(HotKeyCombo::keyName(code), "name");
    }

    void carbonModifiers_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("flags");
        QTest::addColumn<quint32>("mask");
        QTest::newRow("none") << Qt::KeyboardModifiers() << 0u;
        // The keypad flag adds nothing to the mask: the result is 256, the bit for Ctrl alone.
        QTest::newRow("Ctrl is command")
            << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::KeypadModifier) << 256u;
        // 6912 is 256 (Ctrl) + 2048 (Alt) + 512 (Shift) + 4096 (Meta).
        QTest::newRow("all four") << (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier |
                                      Qt::MetaModifier)
                                  << 6912u;
        // A lone enumerator is wrapped in KeyboardModifiers because the value must have exactly
        // the type of its column.
        QTest::newRow("Meta is control") << Qt::KeyboardModifiers(Qt::MetaModifier) << 4096u;
        // 2560 is 2048 + 512; the group switch flag is dropped.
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
