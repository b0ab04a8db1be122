/*
 * Checks ParseIniInteger() against a table of texts, each paired with the number it should give or
 * with the fallback passed in. Qt Test calls parse() once for each row that parse_data() adds, so
 * a new case needs only a new row. A text that is refused shows itself by the fallback coming
 * back.
 */
#include "settings/ini_integer.h"

#include <QTest>

// The integer reader on its own: the text of a value as the file layer hands
// it over (blanks around the value are already gone there).
class TstIniInteger : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
};

void TstIniInteger::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    // Must equal the literal that parse() passes as fallback. A row whose text really means -99
    // could not be told from a refusal.
    constexpr int def = -99;

    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("decimal") << "42" << 42;
    QTest::newRow("negative") << "-42" << -42;
    QTest::newRow("plus sign") << "+7" << 7;
    QTest::newRow("leading zeros") << "007" << 7;
    QTest::newRow("leading blanks") << "  12" << 12;
    QTest::newRow("leading tab") << "\t12" << 12;
    QTest::newRow("blanks then sign") << " -5" << -5;
    QTest::newRow("int max") << "2147483647" << 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int.
    QTest::newRow("int min") << "-2147483648" << int(-2147483647 - 1);
    QTest::newRow("above int max") << "2147483648" << def;
    QTest::newRow("below int min") << "-2147483649" << def;
    QTest::newRow("far out of range") << "99999999999" << def;
    QTest::newRow("many leading zeros") << "000000000000000000001" << 1;

    QTest::newRow("0x hex") << "0x10" << 16;
    QTest::newRow("0X hex mixed case") << "0X1f" << 31;
    // Hex digits fill 32 bits that are then read as signed: 2147483656 - 4294967296 = -2147483640.
    QTest::newRow("0x system colour") << "0x80000008" << -2147483640;
    QTest::newRow("0x one digit") << "0x1" << 1;
    QTest::newRow("0x alone") << "0x" << def;
    // The 0x form counts at the very start of the text only, while the dollar form may follow
    // blanks or a sign, as "  $A" and "-$10" show.
    QTest::newRow("0x after a blank is no hex") << " 0x10" << def;
    QTest::newRow("0x after a sign is no hex") << "-0x10" << def;
    QTest::newRow("dollar hex") << "$10" << 16;
    QTest::newRow("dollar lower case") << "$ff" << 255;
    QTest::newRow("all ones") << "$FFFFFFFF" << -1;
    QTest::newRow("eight digits") << "$00000001" << 1;
    QTest::newRow("nine digits") << "$123456789" << def;
    QTest::newRow("dollar alone") << "$" << def;
    QTest::newRow("negative hex") << "-$10" << -16;
    QTest::newRow("blanks then dollar") << "  $A" << 10;
    QTest::newRow("bad hex digit") << "$1G" << def;

    QTest::newRow("empty") << "" << def;
    QTest::newRow("blanks only") << "   " << def;
    QTest::newRow("minus alone") << "-" << def;
    QTest::newRow("plus alone") << "+" << def;
    QTest::newRow("double sign") << "--1" << def;
    QTest::newRow("sign then blank") << "- 5" << def;
    QTest::newRow("trailing letters") << "12abc" << def;
    QTest::newRow("trailing blank") << "12 " << def;
    QTest::newRow("fraction") << "1.5" << def;
    QTest::newRow("letters") << "eight" << def;
    // Characters that Unicode classes as digits are refused; ASCII digits alone count.
    QTest::newRow("non-ASCII digits") << QString::fromUtf8("\u0661\u0662") << def;
    QTest::newRow("full-width digits") << QString::fromUtf8("\uFF11\uFF12") << def;
}

void TstIniInteger::parse()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(ParseIniInteger(text, -99), expected);
}

QTEST_GUILESS_MAIN(TstIniInteger)
#include "tst_ini_integer.moc"
