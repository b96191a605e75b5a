#pragma once
// The shared services of the voucher windows: number formats and rounding, function rights, the
// operation log, the standard message boxes, voucher numbers, closed periods, the chain flag,
// unit conversion and data-exchange requests. Everything reads the login context.

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QString>

namespace arap::client {

// ---- Number formats, rounding and amounts in words ----

// The display picture of a kind of number (0 quantities, 1 prices, 2 amounts) from the login
// context's decimals: "0", "0.0" ... "0.00000". An unknown kind or setting leaves `format` alone.
void DecimalFormat(int kind, QString& format);

// The rounding-mode index: 0 "四舍五入法" (the value at load), 1 "进1法", 2 "舍去法".
int RoundingMode();
void SetRoundingMode(int modeIndex);

// x rounded to `decimals` by the named rule, as fixed-notation text ("2.35").
QString RoundText(int decimals, const QString& rule, double x);
// x rounded to MoneyDecimals by the rule of the rounding mode.
double RoundByMode(double x);
// x in Chinese capital money words (10.5 -> "壹拾元零伍角整").
void MoneyInWords(double x, QString& text);
// A number typed in an edit box; empty or a lone "-" is 0; anything else not a number raises
// arap::ConversionError.
double TextToNumber(const QString& text);
// "Y" for true, "N" for false.
void YesNoFlag(bool value, QString& text);
// The text between single quotes with nothing escaped: only for server-made keys and fixed codes.
// Everything else goes into SQL through sqlQuote.
QString QuoteText(const QString& text);

// ---- Function rights ----

// The operator code that holds every right. The environment variable ARAP_SUPERUSER_CODE sets
// it (blanks trimmed); when the variable is not set the code is "KORVAL". A variable that is set
// but blank turns the superuser off: then no operator code holds every right by itself.
QString SuperuserCode();

// Whether the logged-in operator holds the function right `code`: the code stands between two
// "&" in RightList (+ "&"), or RightList is exactly "WQMH", or UserCode is the superuser code
// (compared upper-cased).
bool HasRight(const QString& code);

// ---- Operation log ----

// The insert statement of one sys_operatelog row at the given server time; every value is quoted
// with its embedded quotes doubled.
QString OperateLogStatement(const QDateTime& serverTime, const QString& operateType, const QString& memo,
                            const QString& moduleName);
// Writes one row to the operation log (server time, operator, machine, "BUSINESS_TAV"). Never
// fails towards the caller: any failure is swallowed without a message.
void WriteOperateLog(const QString& operateType, const QString& memo, const QString& moduleName);

// ---- Message boxes (all modal over the active window, through the UI seam) ----

// Question icon, Yes and No; true when Yes is pressed.
bool AskYesNo(const QString& message, const QString& caption);
// Information icon, OK; an empty caption becomes "提示".
void ShowInfo(const QString& message, const QString& caption = QString());
// Information icon, caption "提示".
void ShowNotice(const QString& message);
// Error icon, caption "错误".
void ShowError(const QString& message);
// Warning icon, caption "警告".
void ShowWarning(const QString& message);
// Question icon, caption "询问", Yes and No; answers MbYes or MbNo.
int AskQuestion(const QString& message);

// ---- Voucher numbers ----

// This computer's own name as the operating system reports it, trimmed and upper-cased (not the
// MachineName the host passes).
QString ComputerName();

// The batch that draws the next voucher number from bs_getbillno: ten quoted values (flag, bill
// type, CorpKey, UserCode, '', ComputerName(), the four extras), then "@tmp output  select @tmp".
QString BillNoBatch(const QString& billType, const QString& flag, const QString& extra1, const QString& extra2,
                    const QString& extra3, const QString& extra4);

// The next voucher number of a kind, trimmed, run through CDS_Public. A failing batch raises
// AppError and leaves `number` as it was.
void NextBillNo(const QString& billType, const QString& flag, const QString& extra1, const QString& extra2,
                const QString& extra3, const QString& extra4, QString& number);

// ---- Closed periods and the chain flag ----

// Whether the date lies in a closed month: on or before the company's latest closing date
// (ic_yj.endrq). No closing at all: false. Only the day counts: any time of day on the closing
// date itself is closed too.
bool IsInClosedPeriod(const QDate& date);
bool IsInClosedPeriod(const QDateTime& dateTime);

// Reads the chain flag of the database into the login context (IsChainCorp) and answers it:
// a value beginning with "Y", "y", "T" or "t" is true. Every voucher window calls it when shown.
bool ReadChainFlag();

// ---- Units ----

// A quantity expressed in another unit, by the server's bs_ic_get_unitchanged.
double ConvertQuantity(const QString& fromUnit, const QString& toUnit, double quantity);
// A quantity of an item in `unitCode` expressed in the item's base unit (bd_item.unitcode).
double ToItemBaseUnit(const QString& itemKey, const QString& unitCode, double quantity);

// ---- Data-exchange requests ----

// The arguments of one MakeDataFile call, after the flag and mode rules.
struct DataFileRequest {
    QString table, condition, target, company, machine, flag, mode;
};

// The request RequestDataFileFor sends: flag "N" for consumables and their types always, for
// departments and employees (and their types) unless they are kept per company; mode "2" for the
// stock-capital and price tables; target SyncTarget, machine the host's MachineName.
DataFileRequest DataFileRequestFor(const QString& table, const QString& condition, const QString& flag,
                                   const QString& mode, const QString& companyKey);

// Asks the server for a data-exchange file of the table's rows matching `condition` (a where
// clause). Only when SyncTarget is set; with an empty SyncTarget nothing is sent. It is asked
// after a save has committed, so a refusal or a lost connection never raises: it is written to
// the trace file (TraceFailure) and false answered.
bool RequestDataFile(const QString& table, const QString& condition, const QString& flag, const QString& mode);
bool RequestDataFileFor(const QString& table, const QString& condition, const QString& flag, const QString& mode,
                        const QString& companyKey);

// ---- Colours ----

// A colour value of the host (0x00BBGGRR, as TreeColor carries it); a system colour
// (0x80000000 + index, also with 0xFF in the top byte) maps to the nearest colour of the
// application palette.
QColor HostColor(qint32 value);

}  // namespace arap::client
