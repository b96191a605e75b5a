#include "server/sqlite/SqlFunctions.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace arap::server {

namespace {

// ---------------------------------------------------------------------------------------------
// Values

QString textOf(sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

void resultText(sqlite3_context* ctx, const QString& s) {
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), u.size(), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context* ctx, const QString& s) {
    const QByteArray u = s.toUtf8();
    sqlite3_result_error(ctx, u.constData(), u.size());
}

bool anyNull(int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
    return false;
}

struct Num {
    enum Kind { None, Int, Real } kind = None;
    sqlite3_int64 i = 0;
    double d = 0;
    double real() const { return kind == Int ? double(i) : d; }
};

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Reads a whole text as a number the way the dialect converts text: blanks around it, a sign,
// digits with an optional decimal point, an optional exponent. Anything else is not a number.
Num parseNumber(const char* s, int n) {
    Num out;
    int b = 0, e = n;
    while (b < e && isSpace(s[b])) ++b;
    while (e > b && isSpace(s[e - 1])) --e;
    if (b == e) return out;
    int i = b;
    if (s[i] == '+' || s[i] == '-') ++i;
    int digits = 0;
    bool fraction = false, exponent = false;
    while (i < e && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < e && s[i] == '.') {
        fraction = true;
        ++i;
        while (i < e && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return out;
    if (i < e && (s[i] == 'e' || s[i] == 'E')) {
        exponent = true;
        ++i;
        if (i < e && (s[i] == '+' || s[i] == '-')) ++i;
        const int start = i;
        while (i < e && s[i] >= '0' && s[i] <= '9') ++i;
        if (i == start) return out;
    }
    if (i != e) return out;
    const char* first = s + b + (s[b] == '+' ? 1 : 0);
    if (!fraction && !exponent) {
        sqlite3_int64 v = 0;
        auto r = std::from_chars(first, s + e, v);
        if (r.ec == std::errc() && r.ptr == s + e) {
            out.kind = Num::Int;
            out.i = v;
            return out;
        }
    }
    double d = 0;
    auto r = std::from_chars(first, s + e, d);
    if (r.ec != std::errc() || r.ptr != s + e) return out;
    out.kind = Num::Real;
    out.d = d;
    return out;
}

Num numberOf(sqlite3_value* v) {
    Num n;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        n.kind = Num::Int;
        n.i = sqlite3_value_int64(v);
        return n;
    case SQLITE_FLOAT:
        n.kind = Num::Real;
        n.d = sqlite3_value_double(v);
        return n;
    case SQLITE_TEXT:
        return parseNumber(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    default:
        return n;
    }
}

void resultNum(sqlite3_context* ctx, const Num& n) {
    if (n.kind == Num::Int) sqlite3_result_int64(ctx, n.i);
    else sqlite3_result_double(ctx, n.d);
}

// Rounds half away from zero at `scale` decimals (negative: tens, hundreds...), working on the
// shortest decimal text of the value, so 1.005 rounds up as the decimal it was written as.
double roundDecimal(double v, int scale) {
    if (!std::isfinite(v) || v == 0) return v;
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    const std::string text(buf, r.ptr);
    const auto ePos = text.find('e');
    std::string digits;
    for (size_t k = 0; k < ePos; ++k)
        if (text[k] != '.') digits += text[k];
    const int exp10 = std::stoi(text.substr(ePos + 1));
    const long keep = long(exp10) + 1 + scale;  // digits kept before the rounding position
    if (keep >= long(digits.size())) return v;
    if (keep < 0) return 0.0;
    std::string prefix = digits.substr(0, size_t(keep));
    if (digits[size_t(keep)] >= '5') {
        int k = int(prefix.size()) - 1;
        while (k >= 0 && prefix[size_t(k)] == '9') prefix[size_t(k--)] = '0';
        if (k >= 0) ++prefix[size_t(k)];
        else prefix.insert(prefix.begin(), '1');
    }
    if (prefix.empty()) return 0.0;
    const std::string out = prefix + "e" + std::to_string(-scale);
    double d = 0;
    std::from_chars(out.data(), out.data() + out.size(), d);
    return v < 0 ? -d : d;
}

QString numberText(const Num& n) {
    if (n.kind == Num::Int) return QString::number(n.i);
    return QString::number(n.d, 'f', QLocale::FloatingPointShortest);
}

// ---------------------------------------------------------------------------------------------
// Dates: texts "yyyy-mm-dd" and "yyyy-mm-dd hh:mm:ss", as every table stores them.

constexpr qint64 kMsPerDay = 86400000;

qint64 floorDiv(qint64 a, qint64 b) {
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

qint64 daysFromCivil(qint64 y, unsigned m, unsigned d) {
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

void civilFromDays(qint64 z, int* y, int* m, int* d) {
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 yy = qint64(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = int(doy - (153 * mp + 2) / 5 + 1);
    *m = int(mp < 10 ? mp + 3 : mp - 9);
    *y = int(yy + (*m <= 2));
}

int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
    return days[m - 1];
}

struct DateTime {
    qint64 days = 0;  // since 1970-01-01
    qint64 ms = 0;    // within the day
    qint64 total() const { return days * kMsPerDay + ms; }
    static DateTime fromTotal(qint64 t) { return {floorDiv(t, kMsPerDay), t - floorDiv(t, kMsPerDay) * kMsPerDay}; }
};

bool readInt(const QString& s, int& i, int minDigits, int maxDigits, int* out) {
    int v = 0, n = 0;
    while (i < s.size() && n < maxDigits && s[i] >= u'0' && s[i] <= u'9') {
        v = v * 10 + (s[i].unicode() - '0');
        ++i;
        ++n;
    }
    if (n < minDigits) return false;
    *out = v;
    return true;
}

// Reads a date or date-time text: "yyyy-m-d", "yyyy/m/d", "yyyy.m.d" or "yyyymmdd", then an
// optional time "h:m[:s[.fff]]" after a blank or "T"; a time alone is on 1900-01-01, and a blank
// text is 1900-01-01 itself (the dialect's zero date). Numbers count days from 1900-01-01.
bool parseDateTime(sqlite3_value* v, DateTime* out) {
    const qint64 base = daysFromCivil(1900, 1, 1);
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        const double d = sqlite3_value_double(v);
        if (!(std::fabs(d) < 4.0e6)) return false;  // beyond the years 1..9999 (and NaN)
        const double whole = std::floor(d);
        out->days = base + qint64(whole);
        out->ms = qint64(std::llround((d - whole) * kMsPerDay));
        if (out->ms >= kMsPerDay) {
            out->days += 1;
            out->ms -= kMsPerDay;
        }
        return true;
    }
    if (type != SQLITE_TEXT) return false;
    const QString s = textOf(v).trimmed();
    out->days = base;
    out->ms = 0;
    if (s.isEmpty()) return true;
    int i = 0;
    int y = 1900, mo = 1, d = 1;
    bool haveDate = false;
    {
        int j = 0, first = 0;
        if (!readInt(s, j, 1, 8, &first)) return false;
        if (j == 8 && (j == s.size() || s[j] == u' ' || s[j] == u'T')) {
            y = first / 10000;
            mo = first / 100 % 100;
            d = first % 100;
            haveDate = true;
            i = j;
        } else if (j == 4 && j < s.size() && (s[j] == u'-' || s[j] == u'/' || s[j] == u'.')) {
            const QChar sep = s[j];
            y = first;
            i = j + 1;
            if (!readInt(s, i, 1, 2, &mo)) return false;
            if (i >= s.size() || s[i] != sep) return false;
            ++i;
            if (!readInt(s, i, 1, 2, &d)) return false;
            haveDate = true;
        } else if (j <= 2 && j < s.size() && s[j] == u':') {
            i = 0;  // a time alone
        } else {
            return false;
        }
    }
    if (haveDate) {
        if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo)) return false;
        out->days = daysFromCivil(y, unsigned(mo), unsigned(d));
        if (i < s.size()) {
            if (s[i] != u' ' && s[i] != u'T') return false;
            while (i < s.size() && (s[i] == u' ' || s[i] == u'T')) ++i;
        }
    }
    if (i < s.size()) {
        int h = 0, mi = 0, sec = 0, msec = 0;
        if (!readInt(s, i, 1, 2, &h)) return false;
        if (i >= s.size() || s[i] != u':') return false;
        ++i;
        if (!readInt(s, i, 1, 2, &mi)) return false;
        if (i < s.size() && s[i] == u':') {
            ++i;
            if (!readInt(s, i, 1, 2, &sec)) return false;
            if (i < s.size() && s[i] == u'.') {
                ++i;
                int digits = 0, frac = 0;
                while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
                    if (digits < 3) frac = frac * 10 + (s[i].unicode() - '0');
                    ++digits;
                    ++i;
                }
                if (digits == 0) return false;
                for (int k = digits; k < 3; ++k) frac *= 10;
                msec = frac;
            }
        }
        if (i != s.size() || h > 23 || mi > 59 || sec > 59) return false;
        out->ms = ((qint64(h) * 60 + mi) * 60 + sec) * 1000 + msec;
    }
    return true;
}

QString two(int v) {
    return QString::number(v).rightJustified(2, u'0');
}

QString formatDateTime(const DateTime& dt, bool dateOnly) {
    int y, m, d;
    civilFromDays(dt.days, &y, &m, &d);
    QString s = QString::number(y).rightJustified(4, u'0') + u'-' + two(m) + u'-' + two(d);
    if (dateOnly) return s;
    const qint64 secs = dt.ms / 1000;
    s += u' ' + two(int(secs / 3600)) + u':' + two(int(secs / 60 % 60)) + u':' + two(int(secs % 60));
    if (dt.ms % 1000) s += u'.' + QString::number(dt.ms % 1000).rightJustified(3, u'0');
    return s;
}

// The date styles of convert(varchar, date, style).
QString formatStyle(const DateTime& dt, int style) {
    int y, m, d;
    civilFromDays(dt.days, &y, &m, &d);
    const qint64 secs = dt.ms / 1000;
    const int hh = int(secs / 3600), mi = int(secs / 60 % 60), ss = int(secs % 60), ms = int(dt.ms % 1000);
    const bool century = style >= 100 || style == 20 || style == 21 || style == 23;
    const QString yy = century ? QString::number(y).rightJustified(4, u'0') : two(y % 100);
    const QString time = two(hh) + u':' + two(mi) + u':' + two(ss);
    const QString msText = QString::number(ms).rightJustified(3, u'0');
    switch (style % 100 == 0 ? 0 : style) {
    case 0: {
        static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        const int h12 = hh % 12 == 0 ? 12 : hh % 12;
        return QString::fromLatin1(months[m - 1]) + u' ' + QString::number(d).rightJustified(2, u' ') + u' ' +
               QString::number(y) + u' ' + QString::number(h12).rightJustified(2, u' ') + u':' + two(mi) +
               (hh < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
    }
    case 1: case 101: return two(m) + u'/' + two(d) + u'/' + yy;
    case 2: case 102: return yy + u'.' + two(m) + u'.' + two(d);
    case 3: case 103: return two(d) + u'/' + two(m) + u'/' + yy;
    case 4: case 104: return two(d) + u'.' + two(m) + u'.' + yy;
    case 5: case 105: return two(d) + u'-' + two(m) + u'-' + yy;
    case 8: case 108: return time;
    case 10: case 110: return two(m) + u'-' + two(d) + u'-' + yy;
    case 11: case 111: return yy + u'/' + two(m) + u'/' + two(d);
    case 12: case 112: return yy + two(m) + two(d);
    case 20: case 120: return yy + u'-' + two(m) + u'-' + two(d) + u' ' + time;
    case 21: case 121: return yy + u'-' + two(m) + u'-' + two(d) + u' ' + time + u'.' + msText;
    case 23: return yy + u'-' + two(m) + u'-' + two(d);
    case 126: return yy + u'-' + two(m) + u'-' + two(d) + u'T' + time + (ms ? u'.' + msText : QString());
    default: return formatDateTime(dt, false);
    }
}

const char* const kBadDate = "Conversion failed when converting date and/or time from character string.";

bool datesOf(sqlite3_context* ctx, sqlite3_value* a, sqlite3_value* b, DateTime* x, DateTime* y) {
    if (!parseDateTime(a, x) || (b && !parseDateTime(b, y))) {
        sqlite3_result_error(ctx, kBadDate, -1);
        return false;
    }
    return true;
}

int monthIndex(const DateTime& dt) {
    int y, m, d;
    civilFromDays(dt.days, &y, &m, &d);
    return y * 12 + (m - 1);
}

// ---------------------------------------------------------------------------------------------
// Functions

// ---------------------------------------------------------------------------------------------
// Exact decimals

// 10^scale for the scales decimal arithmetic keeps.
double powerOfTen(int scale) {
    static const double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
    return powers[std::clamp(scale, 0, 12)];
}

// The double nearest to x rounded half away from zero at `scale` decimals. A value that is a
// sum or difference of such doubles lies within a few units in the last place of its decimal,
// so scaling, rounding to a whole number and dividing back (one correctly rounded division)
// gives the double a bookkeeper's decimal stands for. Near a half the decimal text decides.
double snapDecimal(double x, int scale) {
    if (!std::isfinite(x)) return x;
    const double p = powerOfTen(scale);
    const double scaled = x * p;
    if (!(std::fabs(scaled) < 4.0e15)) return roundDecimal(x, scale);
    const double whole = std::round(scaled);
    if (std::fabs(std::fabs(scaled - std::trunc(scaled)) - 0.5) < 1e-6) return roundDecimal(x, scale);
    const double r = whole / p;
    return r == 0 ? 0.0 : r;  // no negative zero
}

// tsql_dround(x, scale): an exact decimal's arithmetic rounded to its scale (see snapDecimal).
// Whole numbers stay whole; a text becomes a number first.
void fnDround(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL) return sqlite3_result_null(ctx);
    if (type == SQLITE_INTEGER) return sqlite3_result_value(ctx, argv[0]);
    const Num n = numberOf(argv[0]);
    if (n.kind == Num::None)
        return resultError(ctx, QStringLiteral("Error converting data type varchar to numeric ('%1').").arg(textOf(argv[0])));
    if (n.kind == Num::Int) return sqlite3_result_int64(ctx, n.i);
    sqlite3_result_double(ctx, snapDecimal(n.d, sqlite3_value_int(argv[1])));
}

// tsql_dsum(x, scale): sum() of an exact decimal column. Each value is taken as a whole number of
// units of its last decimal and those are added as integers, so ten thousand amounts of 0.01
// make exactly 100.00; the answer is the double nearest that decimal. Nulls are skipped; no
// values answer null.
// The aggregate's state lives in memory SQLite zeroes and aligns to 8 bytes only: all-zero is the
// empty sum, and the 128-bit total is reached through an aligned pointer into a padded block.
struct DecimalSum {
    __int128 units;
    bool any;
    bool failed;
    int scale;
};

DecimalSum* decimalSumOf(sqlite3_context* ctx, bool create) {
    void* raw = sqlite3_aggregate_context(ctx, create ? int(sizeof(DecimalSum) + alignof(DecimalSum)) : 0);
    if (!raw) return nullptr;
    const auto at = reinterpret_cast<std::uintptr_t>(raw);
    const auto align = std::uintptr_t(alignof(DecimalSum));
    return reinterpret_cast<DecimalSum*>((at + align - 1) & ~(align - 1));
}

void dsumStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    DecimalSum* acc = decimalSumOf(ctx, true);
    if (!acc || acc->failed) return;
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL) return;
    const int scale = std::clamp(sqlite3_value_int(argv[1]), 0, 12);
    acc->scale = scale;
    const Num n = numberOf(argv[0]);
    if (n.kind == Num::None) {
        acc->failed = true;
        return resultError(ctx, QStringLiteral("Error converting data type varchar to numeric ('%1').").arg(textOf(argv[0])));
    }
    __int128 units = 0;
    if (n.kind == Num::Int) {
        units = __int128(n.i);
        for (int k = 0; k < scale; ++k) units *= 10;
    } else {
        const double scaled = snapDecimal(n.d, scale) * powerOfTen(scale);
        if (!(std::fabs(scaled) < 9.0e18)) {
            acc->failed = true;
            return sqlite3_result_error(ctx, "Arithmetic overflow error converting expression to data type numeric.", -1);
        }
        units = __int128(std::llround(scaled));
    }
    acc->units += units;
    acc->any = true;
}

void dsumFinal(sqlite3_context* ctx) {
    DecimalSum* acc = decimalSumOf(ctx, false);
    if (!acc || !acc->any) return sqlite3_result_null(ctx);
    if (acc->failed) return;
    const __int128 limit = __int128(1) << 53;
    if (acc->units > -limit && acc->units < limit)
        return sqlite3_result_double(ctx, double(sqlite3_int64(acc->units)) / powerOfTen(acc->scale));
    sqlite3_result_double(ctx, double(acc->units) / powerOfTen(acc->scale));
}

// tsql_add(a, b): "+" between values whose types the statement does not show (aliases, columns of
// temporary tables made by an earlier batch), decided by the values as the dialect decides by
// their types: two texts join, a text and a number add with the text converted (an error when it
// is no number), numbers add; null with anything is null.
void fnAdd(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (anyNull(2, argv)) return sqlite3_result_null(ctx);
    const int ta = sqlite3_value_type(argv[0]), tb = sqlite3_value_type(argv[1]);
    const bool textA = ta == SQLITE_TEXT || ta == SQLITE_BLOB, textB = tb == SQLITE_TEXT || tb == SQLITE_BLOB;
    if (textA && textB) {
        std::string s(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), size_t(sqlite3_value_bytes(argv[0])));
        s.append(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])), size_t(sqlite3_value_bytes(argv[1])));
        return sqlite3_result_text64(ctx, s.data(), sqlite3_uint64(s.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    Num a = numberOf(argv[0]), b = numberOf(argv[1]);
    for (int k = 0; k < 2; ++k) {
        Num& n = k == 0 ? a : b;
        if (n.kind != Num::None) continue;
        if (textOf(argv[k]).trimmed().isEmpty()) {
            n.kind = Num::Int;  // a blank text converts to zero
            n.i = 0;
            continue;
        }
        return resultError(ctx, QStringLiteral("Conversion failed when converting the varchar value '%1' to data type int.")
                                    .arg(textOf(argv[k])));
    }
    sqlite3_int64 sum = 0;
    if (a.kind == Num::Int && b.kind == Num::Int && !__builtin_add_overflow(a.i, b.i, &sum))
        return sqlite3_result_int64(ctx, sum);
    sqlite3_result_double(ctx, a.real() + b.real());
}

// Text comparison as the dialect's default collation has it: ASCII letters without regard to
// case, and trailing blanks ignored ('ab' = 'AB  '). Registered as NOCASE, the collation every
// text column of the schema declares, so indexes on those columns keep serving lookups.
int compareNoCase(void*, int n1, const void* p1, int n2, const void* p2) {
    const auto* a = static_cast<const unsigned char*>(p1);
    const auto* b = static_cast<const unsigned char*>(p2);
    while (n1 > 0 && a[n1 - 1] == ' ') --n1;
    while (n2 > 0 && b[n2 - 1] == ' ') --n2;
    const int n = std::min(n1, n2);
    for (int i = 0; i < n; ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return x < y ? -1 : 1;
    }
    return n1 == n2 ? 0 : (n1 < n2 ? -1 : 1);
}

// tsql_num(x): a text becomes the number it reads as; a blank text is 0; any other text is an
// error, as the dialect fails to convert it. Comparisons of a value with a number go through it,
// so '5' = 5 and '10' > 9, and 'abc' = 5 fails. Numbers and nulls are unchanged.
void fnNum(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        const Num n = numberOf(argv[0]);
        if (n.kind != Num::None) return resultNum(ctx, n);
        if (textOf(argv[0]).trimmed().isEmpty()) return sqlite3_result_int(ctx, 0);
        return resultError(ctx, QStringLiteral("Conversion failed when converting the varchar value '%1' to data type int.")
                                    .arg(textOf(argv[0])));
    }
    sqlite3_result_value(ctx, argv[0]);
}

// tsql_div(a, b, whole): a / b; whole numbers divide to a whole number when whole is 1; a zero
// divisor is an error.
void fnDiv(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(2, argv)) return sqlite3_result_null(ctx);
    const Num a = numberOf(argv[0]), b = numberOf(argv[1]);
    if (a.kind == Num::None || b.kind == Num::None)
        return sqlite3_result_error(ctx, "Conversion failed when converting a text to a number for a division.", -1);
    if (b.real() == 0) return sqlite3_result_error(ctx, "Divide by zero error encountered.", -1);
    const bool whole = argc > 2 && sqlite3_value_int(argv[2]) == 1;
    if (whole && a.kind == Num::Int && b.kind == Num::Int &&
        !(a.i == std::numeric_limits<sqlite3_int64>::min() && b.i == -1))
        return sqlite3_result_int64(ctx, a.i / b.i);
    sqlite3_result_double(ctx, a.real() / b.real());
}

void fnRound(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (anyNull(2, argv)) return sqlite3_result_null(ctx);
    const Num x = numberOf(argv[0]);
    if (x.kind == Num::None) return sqlite3_result_error(ctx, "Error converting data type varchar to float.", -1);
    const int scale = sqlite3_value_int(argv[1]);
    if (x.kind == Num::Int) {
        if (scale >= 0) return sqlite3_result_int64(ctx, x.i);
        const double r = roundDecimal(double(x.i), scale);
        if (std::fabs(r) < 9.0e18) return sqlite3_result_int64(ctx, sqlite3_int64(r));
        return sqlite3_result_double(ctx, r);
    }
    sqlite3_result_double(ctx, roundDecimal(x.d, scale));
}

void fnLen(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (anyNull(1, argv)) return sqlite3_result_null(ctx);
    QString s = textOf(argv[0]);
    int n = int(s.size());
    while (n > 0 && s[n - 1] == u' ') --n;
    sqlite3_result_int(ctx, n);
}

void fnLeftRight(sqlite3_context* ctx, sqlite3_value** argv, bool right) {
    if (anyNull(2, argv)) return sqlite3_result_null(ctx);
    const Num n = numberOf(argv[1]);
    if (n.kind == Num::None || n.real() < 0) {
        return sqlite3_result_error(ctx, right ? "Invalid length parameter passed to the right function."
                                               : "Invalid length parameter passed to the left function.",
                                    -1);
    }
    const QString s = textOf(argv[0]);
    const qint64 len = n.kind == Num::Int ? n.i : n.d >= double(s.size()) ? qint64(s.size()) : qint64(n.d);
    resultText(ctx, right ? s.right(qsizetype(std::min<qint64>(len, s.size())))
                          : s.left(qsizetype(std::min<qint64>(len, s.size()))));
}

void fnLeft(sqlite3_context* ctx, int, sqlite3_value** argv) {
    fnLeftRight(ctx, argv, false);
}

void fnRight(sqlite3_context* ctx, int, sqlite3_value** argv) {
    fnLeftRight(ctx, argv, true);
}

// tsql_substring(s, start, length): the characters at positions start .. start+length-1 that
// exist (positions count from 1; a start before 1 only shortens the piece).
void fnSubstring(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (anyNull(3, argv)) return sqlite3_result_null(ctx);
    const sqlite3_int64 start = sqlite3_value_int64(argv[1]);
    const sqlite3_int64 len = sqlite3_value_int64(argv[2]);
    if (len < 0) return sqlite3_result_error(ctx, "Invalid length parameter passed to the substring function.", -1);
    const QString s = textOf(argv[0]);
    const sqlite3_int64 from = std::max<sqlite3_int64>(start, 1);
    sqlite3_int64 end = 0;  // start + len, which a huge length must not wrap
    if (__builtin_add_overflow(start, len, &end)) end = std::numeric_limits<sqlite3_int64>::max();
    const sqlite3_int64 to = std::min<sqlite3_int64>(end, sqlite3_int64(s.size()) + 1);  // exclusive
    if (to <= from) return resultText(ctx, QString());
    resultText(ctx, s.mid(qsizetype(from - 1), qsizetype(to - from)));
}

// tsql_charindex(find, s [, start]): 1-based position of find in s, 0 when absent; letter case
// does not matter, as in every text comparison of the database.
void fnCharindex(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const QString find = textOf(argv[0]);
    const QString s = textOf(argv[1]);
    sqlite3_int64 start = argc > 2 ? sqlite3_value_int64(argv[2]) : 1;
    if (start < 1) start = 1;
    if (find.isEmpty() || start > s.size()) return sqlite3_result_int(ctx, 0);
    sqlite3_result_int64(ctx, s.indexOf(find, qsizetype(start - 1), Qt::CaseInsensitive) + 1);
}

void fnReplace(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (anyNull(3, argv)) return sqlite3_result_null(ctx);
    QString s = textOf(argv[0]);
    const QString find = textOf(argv[1]);
    if (!find.isEmpty()) s.replace(find, textOf(argv[2]), Qt::CaseInsensitive);
    resultText(ctx, s);
}

void fnGetdate(sqlite3_context* ctx, int, sqlite3_value**) {
    resultText(ctx, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void fnNewid(sqlite3_context* ctx, int, sqlite3_value**) {
    resultText(ctx, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

// tsql_datediff(part, a, b): how many boundaries of the part lie between a and b (midnight for
// days, the full minute for minutes...), negative when b is before a.
void fnDatediff(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (anyNull(3, argv)) return sqlite3_result_null(ctx);
    DateTime a, b;
    if (!datesOf(ctx, argv[1], argv[2], &a, &b)) return;
    const QString part = textOf(argv[0]);
    qint64 r = 0;
    if (part == QLatin1String("year")) {
        r = floorDiv(monthIndex(b), 12) - floorDiv(monthIndex(a), 12);
    } else if (part == QLatin1String("quarter")) {
        r = floorDiv(monthIndex(b), 3) - floorDiv(monthIndex(a), 3);
    } else if (part == QLatin1String("month")) {
        r = monthIndex(b) - monthIndex(a);
    } else if (part == QLatin1String("day") || part == QLatin1String("dayofyear") || part == QLatin1String("weekday")) {
        r = b.days - a.days;
    } else if (part == QLatin1String("week")) {
        r = floorDiv(b.days + 4, 7) - floorDiv(a.days + 4, 7);  // weeks begin on Sunday
    } else if (part == QLatin1String("hour")) {
        r = floorDiv(b.total(), 3600000) - floorDiv(a.total(), 3600000);
    } else if (part == QLatin1String("minute")) {
        r = floorDiv(b.total(), 60000) - floorDiv(a.total(), 60000);
    } else if (part == QLatin1String("second")) {
        r = floorDiv(b.total(), 1000) - floorDiv(a.total(), 1000);
    } else if (part == QLatin1String("millisecond")) {
        r = b.total() - a.total();
    } else {
        return resultError(ctx, QStringLiteral("datediff: unknown date part %1").arg(part));
    }
    sqlite3_result_int64(ctx, r);
}

void fnDateadd(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (anyNull(3, argv)) return sqlite3_result_null(ctx);
    DateTime d;
    if (!datesOf(ctx, argv[2], nullptr, &d, nullptr)) return;
    const Num n = numberOf(argv[1]);
    if (n.kind == Num::None) return sqlite3_result_error(ctx, "dateadd: the number is not a number.", -1);
    static const char* const kOverflow = "Adding a value to a 'datetime' column caused an overflow.";
    if (n.kind == Num::Real && !(std::fabs(n.d) < 9.0e18)) return sqlite3_result_error(ctx, kOverflow, -1);
    const qint64 k = n.kind == Num::Int ? n.i : qint64(n.d);  // the fraction is dropped
    const QString part = textOf(argv[0]);
    qint64 months = 0, ms = 0, unit = 0;  // unit: milliseconds in one of the part
    bool wrapped = false;
    if (part == QLatin1String("year")) wrapped = __builtin_mul_overflow(k, qint64(12), &months);
    else if (part == QLatin1String("quarter")) wrapped = __builtin_mul_overflow(k, qint64(3), &months);
    else if (part == QLatin1String("month")) months = k;
    else if (part == QLatin1String("day") || part == QLatin1String("dayofyear") || part == QLatin1String("weekday")) unit = kMsPerDay;
    else if (part == QLatin1String("week")) unit = 7 * kMsPerDay;
    else if (part == QLatin1String("hour")) unit = 3600000;
    else if (part == QLatin1String("minute")) unit = 60000;
    else if (part == QLatin1String("second")) unit = 1000;
    else if (part == QLatin1String("millisecond")) unit = 1;
    else return resultError(ctx, QStringLiteral("dateadd: unknown date part %1").arg(part));
    if (unit) wrapped = __builtin_mul_overflow(k, unit, &ms);
    // Anything beyond ten thousand years leaves the dialect's date range whatever the start.
    if (wrapped || months > 120000 || months < -120000 || ms > 10000 * 366 * kMsPerDay || ms < -10000 * 366 * kMsPerDay)
        return sqlite3_result_error(ctx, kOverflow, -1);
    if (months) {
        int y, m, day;
        civilFromDays(d.days, &y, &m, &day);
        const qint64 idx = qint64(y) * 12 + (m - 1) + months;
        y = int(floorDiv(idx, 12));
        m = int(idx - floorDiv(idx, 12) * 12) + 1;
        if (y < 1 || y > 9999) return sqlite3_result_error(ctx, "Adding a value to a 'datetime' column caused an overflow.", -1);
        day = std::min(day, daysInMonth(y, m));
        d.days = daysFromCivil(y, unsigned(m), unsigned(day));
    }
    d = DateTime::fromTotal(d.total() + ms);
    if (d.days < daysFromCivil(1, 1, 1) || d.days > daysFromCivil(9999, 12, 31)) return sqlite3_result_error(ctx, kOverflow, -1);
    resultText(ctx, formatDateTime(d, false));
}

void fnDatepart(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (anyNull(2, argv)) return sqlite3_result_null(ctx);
    DateTime d;
    if (!datesOf(ctx, argv[1], nullptr, &d, nullptr)) return;
    int y, m, day;
    civilFromDays(d.days, &y, &m, &day);
    const QString part = textOf(argv[0]);
    const qint64 jan1 = daysFromCivil(y, 1, 1);
    const qint64 weekday = (d.days + 4) - floorDiv(d.days + 4, 7) * 7;  // 0 on Sunday
    qint64 r = 0;
    if (part == QLatin1String("year")) r = y;
    else if (part == QLatin1String("quarter")) r = (m - 1) / 3 + 1;
    else if (part == QLatin1String("month")) r = m;
    else if (part == QLatin1String("dayofyear")) r = d.days - jan1 + 1;
    else if (part == QLatin1String("day")) r = day;
    else if (part == QLatin1String("weekday")) r = weekday + 1;  // Sunday is 1
    else if (part == QLatin1String("week")) {
        const qint64 jan1Weekday = (jan1 + 4) - floorDiv(jan1 + 4, 7) * 7;
        r = (d.days - jan1 + jan1Weekday) / 7 + 1;
    } else if (part == QLatin1String("hour")) r = d.ms / 3600000;
    else if (part == QLatin1String("minute")) r = d.ms / 60000 % 60;
    else if (part == QLatin1String("second")) r = d.ms / 1000 % 60;
    else if (part == QLatin1String("millisecond")) r = d.ms % 1000;
    else return resultError(ctx, QStringLiteral("datepart: unknown date part %1").arg(part));
    sqlite3_result_int64(ctx, r);
}

// tsql_str(x, length, pad, style): convert(varchar(length), x [, style]). Texts are cut to the
// length, numbers that do not fit are an error, dates take the style's format; pad fills a
// char(n) with blanks. A length of -1 is varchar(max).
void fnStr(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL) return sqlite3_result_null(ctx);
    const int len = sqlite3_value_int(argv[1]);
    const bool pad = sqlite3_value_int(argv[2]) != 0;
    QString s;
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        s = numberText(numberOf(argv[0]));
        if (len >= 0 && s.size() > len) {
            if (type == SQLITE_INTEGER) s = QStringLiteral("*");
            else return sqlite3_result_error(ctx, "Arithmetic overflow error converting numeric to data type varchar.", -1);
        }
    } else {
        DateTime dt;
        if (sqlite3_value_type(argv[3]) != SQLITE_NULL && !textOf(argv[0]).trimmed().isEmpty() &&
            parseDateTime(argv[0], &dt)) {
            s = formatStyle(dt, sqlite3_value_int(argv[3]));
        } else {
            s = textOf(argv[0]);
        }
        if (len >= 0 && s.size() > len) s.truncate(len);
    }
    if (pad && len > 0 && s.size() < len) s = s.leftJustified(len, u' ');
    resultText(ctx, s);
}

void fnInt(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL) return sqlite3_result_null(ctx);
    if (type == SQLITE_TEXT && textOf(argv[0]).trimmed().isEmpty()) return sqlite3_result_int(ctx, 0);
    const Num n = numberOf(argv[0]);
    if (n.kind == Num::Int) return sqlite3_result_int64(ctx, n.i);
    if (n.kind == Num::Real && type != SQLITE_TEXT) {
        if (!(std::fabs(n.d) < 9.2e18)) return sqlite3_result_error(ctx, "Arithmetic overflow error converting to data type int.", -1);
        return sqlite3_result_int64(ctx, sqlite3_int64(std::trunc(n.d)));
    }
    resultError(ctx, QStringLiteral("Conversion failed when converting the value '%1' to data type int.").arg(textOf(argv[0])));
}

void fnDec(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const Num n = numberOf(argv[0]);
    if (n.kind == Num::None)
        return resultError(ctx, QStringLiteral("Error converting the value '%1' to data type numeric.").arg(textOf(argv[0])));
    const int scale = sqlite3_value_int(argv[1]);
    if (n.kind == Num::Int) return sqlite3_result_int64(ctx, n.i);
    const double r = roundDecimal(n.d, scale);
    if (scale == 0 && std::fabs(r) < 9.0e18) return sqlite3_result_int64(ctx, sqlite3_int64(r));
    sqlite3_result_double(ctx, r);
}

void fnFloat(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const Num n = numberOf(argv[0]);
    if (n.kind == Num::None)
        return resultError(ctx, QStringLiteral("Error converting the value '%1' to data type float.").arg(textOf(argv[0])));
    sqlite3_result_double(ctx, n.real());
}

void fnDatetime(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    DateTime d;
    if (!datesOf(ctx, argv[0], nullptr, &d, nullptr)) return;
    resultText(ctx, formatDateTime(d, sqlite3_value_int(argv[1]) != 0));
}

// tsql_like(value, pattern [, escape]): LIKE with the dialect's character classes: % any run,
// _ one character, [abc] / [a-c] one of, [^abc] none of; letter case does not matter.
struct PatternItem {
    enum Kind { Many, One, Char, Set } kind = Char;
    char32_t c = 0;
    QVector<QPair<char32_t, char32_t>> ranges;
    bool negated = false;
};

char32_t fold(char32_t c) {
    return QChar::toCaseFolded(c);
}

bool matchItem(const PatternItem& it, char32_t ch) {
    switch (it.kind) {
    case PatternItem::One: return true;
    case PatternItem::Char: return fold(it.c) == fold(ch);
    case PatternItem::Set: {
        bool in = false;
        const char32_t f = fold(ch);
        for (const auto& r : it.ranges)
            if ((f >= fold(r.first) && f <= fold(r.second)) || (ch >= r.first && ch <= r.second)) in = true;
        return in != it.negated;
    }
    case PatternItem::Many: return false;
    }
    return false;
}

void fnLike(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const QList<uint> value = textOf(argv[0]).toUcs4();
    const QList<uint> pat = textOf(argv[1]).toUcs4();
    char32_t esc = 0;
    bool hasEsc = false;
    if (argc > 2) {
        const QList<uint> e = textOf(argv[2]).toUcs4();
        if (e.size() != 1) return sqlite3_result_error(ctx, "The escape of LIKE must be one character.", -1);
        esc = e[0];
        hasEsc = true;
    }
    QVector<PatternItem> items;
    for (qsizetype i = 0; i < pat.size(); ++i) {
        const char32_t c = pat[i];
        PatternItem it;
        if (hasEsc && c == esc && i + 1 < pat.size()) {
            it.c = pat[++i];
        } else if (c == U'%') {
            it.kind = PatternItem::Many;
        } else if (c == U'_') {
            it.kind = PatternItem::One;
        } else if (c == U'[') {
            qsizetype j = i + 1;
            PatternItem set;
            set.kind = PatternItem::Set;
            if (j < pat.size() && pat[j] == U'^') {
                set.negated = true;
                ++j;
            }
            bool closed = false;
            bool firstInSet = true;
            while (j < pat.size()) {
                if (pat[j] == U']' && !firstInSet) {
                    closed = true;
                    break;
                }
                char32_t lo = pat[j];
                if (j + 2 < pat.size() && pat[j + 1] == U'-' && pat[j + 2] != U']') {
                    set.ranges.append({lo, char32_t(pat[j + 2])});
                    j += 3;
                } else {
                    set.ranges.append({lo, lo});
                    ++j;
                }
                firstInSet = false;
            }
            if (closed) {
                it = set;
                i = j;
            } else {
                it.c = c;  // an unclosed bracket stands for itself
            }
        } else {
            it.c = c;
        }
        items.append(it);
    }
    qsizetype v = 0, e = 0, starE = -1, starV = 0;
    while (v < value.size()) {
        if (e < items.size() && items[e].kind != PatternItem::Many && matchItem(items[e], value[v])) {
            ++e;
            ++v;
        } else if (e < items.size() && items[e].kind == PatternItem::Many) {
            starE = e++;
            starV = v;
        } else if (starE >= 0) {
            e = starE + 1;
            v = ++starV;
        } else {
            return sqlite3_result_int(ctx, 0);
        }
    }
    while (e < items.size() && items[e].kind == PatternItem::Many) ++e;
    sqlite3_result_int(ctx, e == items.size() ? 1 : 0);
}

void add(sqlite3* db, const char* name, int nArg, bool deterministic,
         void (*fn)(sqlite3_context*, int, sqlite3_value**)) {
    const int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | (deterministic ? SQLITE_DETERMINISTIC : 0);
    sqlite3_create_function_v2(db, name, nArg, flags, nullptr, fn, nullptr, nullptr, nullptr);
}

}  // namespace

void registerDialectFunctions(sqlite3* db) {
    // Translated statements quote names with double quotes; a misspelt name must be an error, not
    // silently read as a text literal.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, static_cast<int*>(nullptr));

    add(db, "tsql_num", 1, true, fnNum);
    add(db, "tsql_dround", 2, true, fnDround);
    add(db, "tsql_add", 2, true, fnAdd);
    sqlite3_create_function_v2(db, "tsql_dsum", 2, SQLITE_UTF8 | SQLITE_INNOCUOUS | SQLITE_DETERMINISTIC, nullptr, nullptr, dsumStep,
                               dsumFinal, nullptr);
    sqlite3_create_collation(db, "NOCASE", SQLITE_UTF8, nullptr, compareNoCase);
    // SQLite's Bloom filters (in front of the automatic index of a join) hash a text by its
    // length, taking texts of different lengths for different under every collation; with
    // trailing blanks ignored 'C01 ' = 'C01', so a join would lose the pair. Off on this connection.
    constexpr int kBloomFilter = 0x00080000, kBloomPulldown = 0x00100000;  // SQLite's optimisation flags
    sqlite3_test_control(SQLITE_TESTCTRL_OPTIMIZATIONS, db, kBloomFilter | kBloomPulldown);
    add(db, "tsql_div", 3, true, fnDiv);
    add(db, "tsql_round", 2, true, fnRound);
    add(db, "tsql_len", 1, true, fnLen);
    add(db, "tsql_left", 2, true, fnLeft);
    add(db, "tsql_right", 2, true, fnRight);
    add(db, "tsql_substring", 3, true, fnSubstring);
    add(db, "tsql_charindex", 2, true, fnCharindex);
    add(db, "tsql_charindex", 3, true, fnCharindex);
    add(db, "tsql_replace", 3, true, fnReplace);
    add(db, "tsql_datediff", 3, true, fnDatediff);
    add(db, "tsql_dateadd", 3, true, fnDateadd);
    add(db, "tsql_datepart", 2, true, fnDatepart);
    add(db, "tsql_str", 4, true, fnStr);
    add(db, "tsql_int", 1, true, fnInt);
    add(db, "tsql_dec", 2, true, fnDec);
    add(db, "tsql_float", 1, true, fnFloat);
    add(db, "tsql_datetime", 2, true, fnDatetime);
    add(db, "tsql_like", 2, true, fnLike);
    add(db, "tsql_like", 3, true, fnLike);
    add(db, "getdate", 0, false, fnGetdate);
    add(db, "newid", 0, false, fnNewid);
}

}  // namespace arap::server
