/*
 * Implements report templates and their printing. A small parser turns expression text into trees,
 * JSON reading and writing moves templates to and from files, and ReportEngine lays bands out on
 * pages and paints them. fromJson checks every key and compiles each element, so a loaded template
 * carries parsed expressions, loaded images and normalised pipeline names. The engine lays out
 * lazily on first need, recording for each page which band sits at which y and which detail rows
 * it holds. Evaluation and painting then read those placements. Numbers travel as Money values
 * inside QVariant, and everything else travels as text.
 */
#include "client/dialogs/ReportEngine.h"

#include "core/ClientDataSet.h"
#include "core/DataSetValues.h"
#include "core/Money.h"
#include "core/NumberFormat.h"
#include "core/NumberPicture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <cmath>

namespace arap::client {

namespace {

// ---------------------------------------------------------------------------------------------
// Expressions

// Reads one expression text into a tree: terms joined by + and -, terms being literals, field
// references, calls and parenthesised expressions.
class ExprParser {
public:
    explicit ExprParser(const QString& text) : m_s(text) {}

    // The whole text must be consumed: blank text fails and so does anything left after the
    // expression. Every failure throws ReportError, naming the text and a one-based position.
    ReportExprPtr parseAll() {
        skip();
        if (atEnd()) fail(QStringLiteral("表达式为空"));
        ReportExprPtr e = parseSum();
        skip();
        if (!atEnd()) fail(QStringLiteral("多余的内容"));
        return e;
    }

private:
    [[noreturn]] void fail(const QString& why) const {
        throw ReportError(QStringLiteral("表达式 \"%1\" 有误（位置 %2）：%3").arg(m_s).arg(m_pos + 1).arg(why));
    }
    bool atEnd() const { return m_pos >= m_s.size(); }
    QChar peek() const { return atEnd() ? QChar() : m_s.at(m_pos); }
    void skip() {
        while (!atEnd() && m_s.at(m_pos).isSpace()) ++m_pos;
    }
    static bool identStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
    static bool identChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

    // Builds the tree leaning to the left, so "a - b + c" becomes Add(Sub(a, b), c), and each
    // operator applies to what came before it.
    ReportExprPtr parseSum() {
        ReportExprPtr left = parseUnary();
        for (;;) {
            skip();
            const QChar c = peek();
            if (c != QLatin1Char('+') && c != QLatin1Char('-')) return left;
            ++m_pos;
            auto node = std::make_shared<ReportExpr>();
            node->kind = c == QLatin1Char('+') ? ReportExpr::Add : ReportExpr::Sub;
            node->args = {left, parseUnary()};
            left = node;
        }
    }
    // A leading minus binds tighter than the binary operators and can repeat: "--1" gives
    // Neg(Neg(1)), and "-a + b" gives Add(Neg(a), b).
    ReportExprPtr parseUnary() {
        skip();
        if (peek() == QLatin1Char('-')) {
            ++m_pos;
            auto node = std::make_shared<ReportExpr>();
            node->kind = ReportExpr::Neg;
            node->args = {parseUnary()};
            return node;
        }
        return parseTerm();
    }
    // Decides by the first character: an opening parenthesis, a quote, a digit or a dot, or the
    // start of a name. A closing parenthesis or an operator in this position fails as an
    // unrecognised character.
    ReportExprPtr parseTerm() {
        skip();
        if (atEnd()) fail(QStringLiteral("缺少内容"));
        const QChar c = peek();
        if (c == QLatin1Char('(')) {
            ++m_pos;
            ReportExprPtr e = parseSum();
            skip();
            if (peek() != QLatin1Char(')')) fail(QStringLiteral("缺少 )"));
            ++m_pos;
            return e;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) return parseString(c);
        // A number may start with a dot, as in ".5".
        if (c.isDigit() || c == QLatin1Char('.')) return parseNumber();
        if (identStart(c)) return parseName();
        fail(QStringLiteral("无法识别的字符 %1").arg(c));
    }
    // Either quote character opens a string, and only the same one closes it. Inside, a doubled
    // quote stands for one: 'it''s' reads as it's, and "say 'hi'" needs no doubling. An
    // unterminated string fails.
    ReportExprPtr parseString(QChar quote) {
        ++m_pos;
        QString text;
        for (;;) {
            if (atEnd()) fail(QStringLiteral("字符串没有结束"));
            const QChar c = m_s.at(m_pos++);
            if (c == quote) {
                if (peek() == quote) {  // a doubled quote stands for itself
                    text += quote;
                    ++m_pos;
                    continue;
                }
                break;
            }
            text += c;
        }
        auto node = std::make_shared<ReportExpr>();
        node->value = text;
        return node;
    }
    // Gathers digits and dots greedily and leaves the validity check to Money::parse. An empty run
    // or a failed parse fails here with the start of the number past.
    ReportExprPtr parseNumber() {
        const int start = m_pos;
        while (!atEnd() && (peek().isDigit() || peek() == QLatin1Char('.'))) ++m_pos;
        bool ok = false;
        const Money v = Money::parse(m_s.mid(start, m_pos - start), &ok);
        if (!ok || start == m_pos) fail(QStringLiteral("数字有误"));
        auto node = std::make_shared<ReportExpr>();
        node->value = QVariant::fromValue(v);
        return node;
    }
    QString ident() {
        const int start = m_pos;
        while (!atEnd() && identChar(peek())) ++m_pos;
        return m_s.mid(start, m_pos - start);
    }
    // A name followed by "(" is a call, and the name is lowercased so calls match in any letter
    // case. "x.y" requires x to be one of the two pipeline names, in any case, and stores that
    // name in its normal spelling. A bare name keeps an empty pipeline, which fieldValue resolves
    // at print time.
    ReportExprPtr parseName() {
        const QString first = ident();
        skip();
        if (peek() == QLatin1Char('(')) return parseCall(first.toLower());
        auto node = std::make_shared<ReportExpr>();
        node->kind = ReportExpr::FieldRef;
        if (peek() == QLatin1Char('.')) {
            ++m_pos;
            skip();
            if (!identStart(peek())) fail(QStringLiteral("缺少字段名"));
            const QString second = ident();
            if (first.compare(kMasterPipeline, Qt::CaseInsensitive) == 0)
                node->pipeline = kMasterPipeline;
            else if (first.compare(kDetailPipeline, Qt::CaseInsensitive) == 0)
                node->pipeline = kDetailPipeline;
            else
                fail(QStringLiteral("未知的数据管道 %1").arg(first));
            node->name = second;
        } else {
            node->name = first;
        }
        return node;
    }
    // An empty argument list is allowed, and arguments are separated by commas. A trailing comma
    // fails because ")" is not a term. The call is checked against the known functions before the
    // node is returned, so an unknown function or a wrong argument count fails at parse time
    // rather than when the report prints.
    ReportExprPtr parseCall(const QString& name) {
        ++m_pos;  // (
        auto node = std::make_shared<ReportExpr>();
        node->kind = ReportExpr::Call;
        node->name = name;
        skip();
        if (peek() != QLatin1Char(')')) {
            for (;;) {
                node->args.append(parseSum());
                skip();
                if (peek() == QLatin1Char(',')) {
                    ++m_pos;
                    continue;
                }
                break;
            }
        }
        skip();
        if (peek() != QLatin1Char(')')) fail(QStringLiteral("缺少 )"));
        ++m_pos;
        checkCall(*node);
        return node;
    }
    // Each known function has a minimum and a maximum argument count. sum and pagesum must take a
    // plain field reference, so sum(a + b) is rejected here rather than failing later.
    void checkCall(const ReportExpr& n) {
        struct Arity {
            const char* name;
            int min, max;
        };
        static const Arity known[] = {{"page", 0, 0},  {"pages", 0, 0},        {"date", 0, 1},   {"sum", 1, 1},
                                      {"pagesum", 1, 1}, {"count", 0, 0},      {"line", 0, 0},   {"words", 1, 1},
                                      {"moneyinwords", 1, 1}, {"format", 2, 2}};
        for (const Arity& a : known) {
            if (n.name == QLatin1String(a.name)) {
                if (n.args.size() < a.min || n.args.size() > a.max)
                    fail(QStringLiteral("函数 %1 的参数个数不对").arg(n.name));
                if ((n.name == QLatin1String("sum") || n.name == QLatin1String("pagesum")) &&
                    n.args.first()->kind != ReportExpr::FieldRef)
                    fail(QStringLiteral("函数 %1 的参数应是字段名").arg(n.name));
                return;
            }
        }
        fail(QStringLiteral("未知的函数 %1").arg(n.name));
    }

    QString m_s;
    int m_pos = 0;
};

// Numbers in expressions are amounts: exact to four decimals, summed and printed without binary
// floating point.
QVariant number(Money m) { return QVariant::fromValue(m); }
// Wraps a count such as a page or line number as Money, using Money::fromUnits.
QVariant number(qint64 units) { return number(Money::fromUnits(units)); }

// Only values made by number() count as numbers; numeric-looking text does not, which is why Add
// concatenates "1" and 2.
bool isNumber(const QVariant& v) { return v.metaType() == QMetaType::fromType<Money>(); }

// A number as short text: at most four decimals, no trailing zeros.
QString toText(const QVariant& v) { return isNumber(v) ? v.value<Money>().toSqlLiteral() : v.toString(); }

// A text read as a number (exponents allowed, more than four decimals rounded); 0 when it is none.
Money toNumber(const QVariant& v) {
    if (isNumber(v)) return v.value<Money>();
    qint64 raw = 0;
    if (!detail::parseDecimalUnits(v.toString().trimmed(), Money::Decimals, true, &raw, nullptr)) return Money();
    return Money::fromRaw(raw);
}

// Field types and date pictures are read as the grids read them: "yyyy-mm-dd hh:nn:ss", "mm" a
// month before an hour and minutes after it.
using detail::isNumericType;
using detail::qtDateFormat;

// ---------------------------------------------------------------------------------------------
// Template JSON

const char* const kBandKeys[kReportBandCount] = {"title", "pageHeader", "master", "columnHeader", "detail", "summary", "pageFooter"};

// Every JSON error goes through here, so load and fromJson report problems only as ReportError.
[[noreturn]] void broken(const QString& why) { throw ReportError(why); }

// A missing key and a null value both give the fallback. A value of the wrong type throws, so a
// "version" written as a string is rejected rather than read as 1. stringAt, boolAt and objectAt
// below follow the same rule.
double numberAt(const QJsonObject& o, const char* key, double fallback) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return fallback;
    if (!v.isDouble()) broken(QStringLiteral("\"%1\" 应是数字").arg(QLatin1String(key)));
    return v.toDouble();
}

QString stringAt(const QJsonObject& o, const char* key, const QString& fallback = QString()) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return fallback;
    if (!v.isString()) broken(QStringLiteral("\"%1\" 应是文字").arg(QLatin1String(key)));
    return v.toString();
}

bool boolAt(const QJsonObject& o, const char* key, bool fallback) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return fallback;
    if (!v.isBool()) broken(QStringLiteral("\"%1\" 应是 true 或 false").arg(QLatin1String(key)));
    return v.toBool();
}

QJsonObject objectAt(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return {};
    if (!v.isObject()) broken(QStringLiteral("\"%1\" 应是对象").arg(QLatin1String(key)));
    return v.toObject();
}

// Starts from the base font, so an element's font object only needs the keys that differ from the
// template font. A size of zero or less throws.
ReportFont readFont(const QJsonObject& o, const ReportFont& base) {
    ReportFont f = base;
    f.family = stringAt(o, "family", base.family);
    f.size = numberAt(o, "size", base.size);
    if (f.size <= 0) broken(QStringLiteral("字号应大于 0"));
    f.bold = boolAt(o, "bold", base.bold);
    f.italic = boolAt(o, "italic", base.italic);
    return f;
}

// Leaves out an empty family and false flags but always writes the size, so readFont can rebuild
// the font against any base.
QJsonObject writeFont(const ReportFont& f) {
    QJsonObject o;
    if (!f.family.isEmpty()) o.insert(QStringLiteral("family"), f.family);
    o.insert(QStringLiteral("size"), f.size);
    if (f.bold) o.insert(QStringLiteral("bold"), true);
    if (f.italic) o.insert(QStringLiteral("italic"), true);
    return o;
}

// Rounds to hundredths for the file: 12.3456 mm is written as 12.35.
double mm(double v) { return std::round(v * 100.0) / 100.0; }

struct KindName {
    ReportElementKind kind;
    const char* name;
};
const KindName kKinds[] = {{ReportElementKind::Text, "text"},   {ReportElementKind::Field, "field"},
                           {ReportElementKind::Expression, "expression"}, {ReportElementKind::Line, "line"},
                           {ReportElementKind::Box, "box"},     {ReportElementKind::Image, "image"}};

// true means all four sides, false or absent means none, and a string is a comma list in any case.
// For example, "left, TOP" gives left and top. "none" adds nothing, and any other word throws.
int readBorders(const QJsonValue& v) {
    if (v.isUndefined() || v.isNull()) return 0;
    if (v.isBool()) return v.toBool() ? BorderAll : 0;
    if (!v.isString()) broken(QStringLiteral("\"border\" 应是文字"));
    int bits = 0;
    for (const QString& side : v.toString().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString s = side.trimmed().toLower();
        if (s == QLatin1String("all")) bits |= BorderAll;
        else if (s == QLatin1String("left")) bits |= BorderLeft;
        else if (s == QLatin1String("top")) bits |= BorderTop;
        else if (s == QLatin1String("right")) bits |= BorderRight;
        else if (s == QLatin1String("bottom")) bits |= BorderBottom;
        else if (s != QLatin1String("none")) broken(QStringLiteral("未知的边框 %1").arg(s));
    }
    return bits;
}

// Writes "all" only when all four bits are set; otherwise it lists the sides in a fixed order, and
// 0 gives an empty string.
QString writeBorders(int bits) {
    if ((bits & BorderAll) == BorderAll) return QStringLiteral("all");
    QStringList parts;
    if (bits & BorderLeft) parts << QStringLiteral("left");
    if (bits & BorderTop) parts << QStringLiteral("top");
    if (bits & BorderRight) parts << QStringLiteral("right");
    if (bits & BorderBottom) parts << QStringLiteral("bottom");
    return parts.join(QLatin1Char(','));
}

}  // namespace

ReportExprPtr parseReportExpression(const QString& text) { return ExprParser(text).parseAll(); }

// An empty picture prints the short literal form. When formatMoney returns a null string, the
// picture text itself is printed in place of the number.
QString formatReportNumber(Money x, const QString& picture) {
    if (picture.isEmpty()) return x.toSqlLiteral();
    const QString text = formatMoney(x, picture);
    return text.isNull() ? picture : text;
}

// A double that cannot become Money is printed as zero.
QString formatReportNumber(double x, const QString& picture) {
    bool ok = false;
    const Money m = Money::fromDouble(x, &ok);
    return formatReportNumber(ok ? m : Money(), picture);
}

// The family list puts the template's family first and two CJK families after it, so text in a
// missing family is still drawn. The size is set in points.
QFont reportQFont(const ReportFont& rf) {
    QFont font;
    // A family the system lacks (a Windows font named in a template) falls back to a CJK font.
    QStringList families;
    if (!rf.family.isEmpty()) families << rf.family;
    families << QStringLiteral("Noto Sans CJK SC") << QStringLiteral("Noto Serif CJK SC");
    font.setFamilies(families);
    font.setPointSizeF(rf.size);
    font.setBold(rf.bold);
    font.setItalic(rf.italic);
    // Unshaped text keeps the plain glyph of each character, so text copied out of a PDF (or read
    // by a PDF tool) gives back the digits and letters as printed.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// Returns an empty string for a kind that is not in kKinds, and toJson would then write an empty
// type.
QString ReportElement::kindName() const {
    for (const KindName& k : kKinds)
        if (k.kind == kind) return QLatin1String(k.name);
    return QString();
}

// Indexes kBandKeys by the enum value, so that array must list the bands in the enum's order.
QString reportBandKey(ReportBandKind kind) { return QLatin1String(kBandKeys[int(kind)]); }

QString reportBandCaption(ReportBandKind kind) {
    switch (kind) {
    case ReportBandKind::Title: return QStringLiteral("标题");
    case ReportBandKind::PageHeader: return QStringLiteral("页眉");
    case ReportBandKind::Master: return QStringLiteral("主表");
    case ReportBandKind::ColumnHeader: return QStringLiteral("列标题");
    case ReportBandKind::Detail: return QStringLiteral("明细");
    case ReportBandKind::Summary: return QStringLiteral("汇总");
    case ReportBandKind::PageFooter: return QStringLiteral("页脚");
    }
    return QString();
}

// ---------------------------------------------------------------------------------------------
// ReportTemplate

ReportTemplate::ReportTemplate() { font.family = QStringLiteral("Noto Sans CJK SC"); }

// In landscape the width and height swap: A4 at 210 by 297 mm becomes 297 by 210.
QSizeF ReportTemplate::paperSize() const { return landscape ? pageSize.transposed() : pageSize; }

// Searches the bands in enum order and returns the first element with the name. The band is
// reported through bandOut when it is given. The pointer stays valid only while that band's
// element list is not changed.
ReportElement* ReportTemplate::findElement(const QString& elementName, ReportBandKind* bandOut) {
    for (int b = 0; b < kReportBandCount; ++b) {
        for (ReportElement& e : bands[size_t(b)].elements) {
            if (e.name == elementName) {
                if (bandOut) *bandOut = ReportBandKind(b);
                return &e;
            }
        }
    }
    return nullptr;
}

// Rebuilds the derived state that the engine uses. An expression is parsed, which throws on bad
// text. Image data must be base64 that decodes to an image, or it throws; otherwise a path is read
// relative to baseDir. A field needs a non-blank name, and its pipeline is normalised, with empty
// meaning master and any other value throwing.
void ReportTemplate::compileElement(ReportElement& e) const {
    e.compiled.reset();
    if (e.kind == ReportElementKind::Expression) e.compiled = parseReportExpression(e.expression);
    if (e.kind == ReportElementKind::Image) {
        e.image = QImage();
        if (!e.imageData.isEmpty()) {
            const QByteArray bytes = QByteArray::fromBase64(e.imageData.toLatin1());
            if (!e.image.loadFromData(bytes)) throw ReportError(QStringLiteral("图片 %1 的数据无法读出").arg(e.name));
        } else if (!e.imagePath.isEmpty()) {
            // A missing picture file leaves the place empty; the report still prints.
            e.image.load(QDir(baseDir).filePath(e.imagePath));
        }
    }
    if (e.kind == ReportElementKind::Field) {
        if (e.field.trimmed().isEmpty()) throw ReportError(QStringLiteral("字段元素 %1 没有字段名").arg(e.name));
        if (e.pipeline.compare(kDetailPipeline, Qt::CaseInsensitive) == 0)
            e.pipeline = kDetailPipeline;
        else if (e.pipeline.isEmpty() || e.pipeline.compare(kMasterPipeline, Qt::CaseInsensitive) == 0)
            e.pipeline = kMasterPipeline;
        else
            throw ReportError(QStringLiteral("未知的数据管道 %1").arg(e.pipeline));
    }
}

// Checks the document top-down and throws ReportError at the first problem. A missing format is
// taken as a report template, and any version above 1 is refused.
ReportTemplate ReportTemplate::fromJson(const QByteArray& json, const QString& baseDir) {
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (doc.isNull()) broken(QStringLiteral("模板不是有效的 JSON：%1").arg(err.errorString()));
    if (!doc.isObject()) broken(QStringLiteral("模板应是一个 JSON 对象"));
    const QJsonObject root = doc.object();
    const QString format = stringAt(root, "format", QStringLiteral("arap-report"));
    if (format != QLatin1String("arap-report")) broken(QStringLiteral("不是报表模板：%1").arg(format));
    if (numberAt(root, "version", 1) > 1) broken(QStringLiteral("模板版本过新"));

    ReportTemplate t;
    t.baseDir = baseDir;
    t.name = stringAt(root, "name");
    t.documentName = stringAt(root, "documentName");

    const QJsonObject page = objectAt(root, "page");
    t.paper = stringAt(page, "paper", QStringLiteral("A4"));
    // "custom", in any case, takes its width and height from the page object, defaulting to 210 by
    // 297. Any other paper name must match a QPageSize key in any letter case and is stored in
    // that key's own spelling.
    if (t.paper.compare(QLatin1String("custom"), Qt::CaseInsensitive) == 0) {
        t.paper = QStringLiteral("Custom");
        t.pageSize = QSizeF(numberAt(page, "width", 210), numberAt(page, "height", 297));
    } else {
        QPageSize::PageSizeId id = QPageSize::A4;
        bool found = false;
        for (int i = 0; i <= int(QPageSize::LastPageSize); ++i) {
            const auto candidate = QPageSize::PageSizeId(i);
            if (QPageSize::key(candidate).compare(t.paper, Qt::CaseInsensitive) == 0) {
                id = candidate;
                found = true;
                break;
            }
        }
        if (!found) broken(QStringLiteral("未知的纸张 %1").arg(t.paper));
        t.paper = QPageSize::key(id);
        t.pageSize = QPageSize::size(id, QPageSize::Millimeter);
    }
    // Catches a custom size of zero or a negative one before it reaches layout.
    if (t.pageSize.width() <= 0 || t.pageSize.height() <= 0) broken(QStringLiteral("纸张大小有误"));
    const QString orientation = stringAt(page, "orientation", QStringLiteral("portrait")).toLower();
    if (orientation != QLatin1String("portrait") && orientation != QLatin1String("landscape"))
        broken(QStringLiteral("未知的纸张方向 %1").arg(orientation));
    t.landscape = orientation == QLatin1String("landscape");
    const QJsonObject margins = objectAt(page, "margins");
    // Each missing margin takes its own default constant, so a template may give only some of the
    // four.
    t.margins = QMarginsF(numberAt(margins, "left", kDefaultMarginLeft), numberAt(margins, "top", kDefaultMarginTop),
                          numberAt(margins, "right", kDefaultMarginRight),
                          numberAt(margins, "bottom", kDefaultMarginBottom));

    t.font = readFont(objectAt(root, "font"), t.font);

    // "bands" is required and must be an object. Each key must be one of kBandKeys, and a listed
    // band counts as present even when its height is 0 or it has no elements.
    const QJsonValue bandsValue = root.value(QStringLiteral("bands"));
    if (!bandsValue.isObject()) broken(QStringLiteral("模板缺少 \"bands\""));
    const QJsonObject bands = bandsValue.toObject();
    for (auto it = bands.begin(); it != bands.end(); ++it) {
        int index = -1;
        for (int b = 0; b < kReportBandCount; ++b)
            if (it.key() == QLatin1String(kBandKeys[b])) index = b;
        if (index < 0) broken(QStringLiteral("未知的带区 %1").arg(it.key()));
        if (!it.value().isObject()) broken(QStringLiteral("带区 %1 应是对象").arg(it.key()));
        const QJsonObject bo = it.value().toObject();
        ReportBand& band = t.bands[size_t(index)];
        band.present = true;
        band.height = numberAt(bo, "height", 0);
        if (band.height < 0) broken(QStringLiteral("带区 %1 的高度不能为负").arg(it.key()));
        const QJsonValue ev = bo.value(QStringLiteral("elements"));
        if (!ev.isUndefined() && !ev.isArray()) broken(QStringLiteral("带区 %1 的 \"elements\" 应是数组").arg(it.key()));
        // A band without "elements" reads as an empty array.
        for (const QJsonValue& v : ev.toArray()) {
            if (!v.isObject()) broken(QStringLiteral("元素应是对象"));
            const QJsonObject eo = v.toObject();
            ReportElement e;
            const QString type = stringAt(eo, "type");
            bool known = false;
            for (const KindName& k : kKinds) {
                if (type == QLatin1String(k.name)) {
                    e.kind = k.kind;
                    known = true;
                }
            }
            if (!known) broken(QStringLiteral("未知的元素类型 \"%1\"").arg(type));
            e.name = stringAt(eo, "name");
            e.rect = QRectF(numberAt(eo, "x", 0), numberAt(eo, "y", 0), numberAt(eo, "width", 0),
                            numberAt(eo, "height", 0));
            e.text = stringAt(eo, "text");
            // Elements without a pipeline default to master; compileElement checks the value
            // again.
            e.pipeline = stringAt(eo, "pipeline", kMasterPipeline);
            e.field = stringAt(eo, "field");
            e.format = stringAt(eo, "format");
            e.expression = stringAt(eo, "expression");
            // A "font" key makes the element's font its own even when the object is null or empty.
            // readFont then gives a copy of the template font.
            if (eo.contains(QStringLiteral("font"))) {
                e.hasFont = true;
                e.font = readFont(objectAt(eo, "font"), t.font);
            }
            // Missing keys mean left and middle, which are also the values toJson writes for
            // alignment it cannot name.
            const QString align = stringAt(eo, "align", QStringLiteral("left")).toLower();
            const QString valign = stringAt(eo, "valign", QStringLiteral("middle")).toLower();
            Qt::Alignment a;
            if (align == QLatin1String("left")) a = Qt::AlignLeft;
            else if (align == QLatin1String("center")) a = Qt::AlignHCenter;
            else if (align == QLatin1String("right")) a = Qt::AlignRight;
            else broken(QStringLiteral("未知的对齐方式 %1").arg(align));
            if (valign == QLatin1String("top")) a |= Qt::AlignTop;
            else if (valign == QLatin1String("middle")) a |= Qt::AlignVCenter;
            else if (valign == QLatin1String("bottom")) a |= Qt::AlignBottom;
            else broken(QStringLiteral("未知的对齐方式 %1").arg(valign));
            e.align = a;
            e.borders = readBorders(eo.value(QStringLiteral("border")));
            e.lineWidth = numberAt(eo, "lineWidth", 0.2);
            e.wrap = boolAt(eo, "wrap", false);
            // An empty or missing color leaves e.color invalid, and drawBand then uses black.
            const QString color = stringAt(eo, "color");
            if (!color.isEmpty()) {
                e.color = QColor::fromString(color);
                if (!e.color.isValid()) broken(QStringLiteral("未知的颜色 %1").arg(color));
            }
            e.imageData = stringAt(eo, "image");
            e.imagePath = stringAt(eo, "src");
            // Each element is compiled as it is read, so an expression error aborts the whole
            // load.
            t.compileElement(e);
            band.elements.append(e);
        }
    }
    // Every element gets a name, unique in the template, so it can be picked out and moved.
    QSet<QString> used;
    for (auto& band : t.bands)
        for (auto& e : band.elements)
            if (!e.name.isEmpty()) {
                if (used.contains(e.name)) broken(QStringLiteral("元素名 %1 重复").arg(e.name));
                used.insert(e.name);
            }
    int n = 0;
    for (auto& band : t.bands)
        for (auto& e : band.elements)
            if (e.name.isEmpty()) {
                do e.name = e.kindName() + QString::number(++n);
                while (used.contains(e.name));
                used.insert(e.name);
            }
    return t;
}

// The directory of the file becomes baseDir, against which image paths are read.
ReportTemplate ReportTemplate::load(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw ReportError(QStringLiteral("无法打开 %1").arg(path));
    return fromJson(f.readAll(), QFileInfo(path).absolutePath());
}

// Always writes format and version 1. Width and height are written only for Custom paper, and
// every length is rounded to hundredths of a millimetre. Only present bands are written, and each
// element is written in full, so a read and a write give the same template apart from that
// rounding.
QByteArray ReportTemplate::toJson() const {
    QJsonObject root;
    root.insert(QStringLiteral("format"), QStringLiteral("arap-report"));
    root.insert(QStringLiteral("version"), 1);
    if (!name.isEmpty()) root.insert(QStringLiteral("name"), name);
    if (!documentName.isEmpty()) root.insert(QStringLiteral("documentName"), documentName);
    QJsonObject page;
    page.insert(QStringLiteral("paper"), paper);
    if (paper == QLatin1String("Custom")) {
        page.insert(QStringLiteral("width"), mm(pageSize.width()));
        page.insert(QStringLiteral("height"), mm(pageSize.height()));
    }
    page.insert(QStringLiteral("orientation"), landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    QJsonObject m;
    m.insert(QStringLiteral("top"), mm(margins.top()));
    m.insert(QStringLiteral("bottom"), mm(margins.bottom()));
    m.insert(QStringLiteral("left"), mm(margins.left()));
    m.insert(QStringLiteral("right"), mm(margins.right()));
    page.insert(QStringLiteral("margins"), m);
    root.insert(QStringLiteral("page"), page);
    root.insert(QStringLiteral("font"), writeFont(font));

    QJsonObject bandsObj;
    for (int b = 0; b < kReportBandCount; ++b) {
        const ReportBand& band = bands[size_t(b)];
        if (!band.present) continue;
        QJsonObject bo;
        bo.insert(QStringLiteral("height"), mm(band.height));
        QJsonArray elements;
        for (const ReportElement& e : band.elements) {
            QJsonObject eo;
            eo.insert(QStringLiteral("type"), e.kindName());
            eo.insert(QStringLiteral("name"), e.name);
            eo.insert(QStringLiteral("x"), mm(e.rect.x()));
            eo.insert(QStringLiteral("y"), mm(e.rect.y()));
            eo.insert(QStringLiteral("width"), mm(e.rect.width()));
            eo.insert(QStringLiteral("height"), mm(e.rect.height()));
            switch (e.kind) {
            case ReportElementKind::Text: eo.insert(QStringLiteral("text"), e.text); break;
            case ReportElementKind::Field:
                eo.insert(QStringLiteral("pipeline"), e.pipeline);
                eo.insert(QStringLiteral("field"), e.field);
                break;
            case ReportElementKind::Expression: eo.insert(QStringLiteral("expression"), e.expression); break;
            case ReportElementKind::Image:
                if (!e.imageData.isEmpty()) eo.insert(QStringLiteral("image"), e.imageData);
                if (!e.imagePath.isEmpty()) eo.insert(QStringLiteral("src"), e.imagePath);
                break;
            default: break;
            }
            if (!e.format.isEmpty()) eo.insert(QStringLiteral("format"), e.format);
            // Font, alignment and wrap are written only for kinds that print text; line, box and
            // image elements lose them.
            const bool textual = e.kind == ReportElementKind::Text || e.kind == ReportElementKind::Field ||
                                 e.kind == ReportElementKind::Expression;
            if (textual) {
                if (e.hasFont) eo.insert(QStringLiteral("font"), writeFont(e.font));
                const Qt::Alignment h = e.align & Qt::AlignHorizontal_Mask;
                const Qt::Alignment v = e.align & Qt::AlignVertical_Mask;
                eo.insert(QStringLiteral("align"), h == Qt::AlignHCenter ? QStringLiteral("center")
                                                   : h == Qt::AlignRight ? QStringLiteral("right")
                                                                         : QStringLiteral("left"));
                eo.insert(QStringLiteral("valign"), v == Qt::AlignTop      ? QStringLiteral("top")
                                                    : v == Qt::AlignBottom ? QStringLiteral("bottom")
                                                                           : QStringLiteral("middle"));
                if (e.wrap) eo.insert(QStringLiteral("wrap"), true);
            }
            if (e.borders) eo.insert(QStringLiteral("border"), writeBorders(e.borders));
            // The line width is kept wherever a pen is used: for borders and for line and box
            // elements.
            if (e.borders || e.kind == ReportElementKind::Line || e.kind == ReportElementKind::Box)
                eo.insert(QStringLiteral("lineWidth"), mm(e.lineWidth));
            if (e.color.isValid()) eo.insert(QStringLiteral("color"), e.color.name());
            elements.append(eo);
        }
        bo.insert(QStringLiteral("elements"), elements);
        bandsObj.insert(reportBandKey(ReportBandKind(b)), bo);
    }
    root.insert(QStringLiteral("bands"), bandsObj);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failure leaves
// the old file whole. The error text from the file is added to the message.
void ReportTemplate::save(const QString& path) const {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(toJson()) < 0 || !f.commit())
        throw ReportError(QStringLiteral("无法保存 %1：%2").arg(path, f.errorString()));
}

// ---------------------------------------------------------------------------------------------
// ReportEngine

ReportEngine::ReportEngine(const ReportTemplate& tpl, const ClientDataSet* master, const ClientDataSet* detail)
    : m_tpl(tpl), m_master(master), m_detail(detail), m_printDate(QDate::currentDate()) {}

// Runs once per engine and ignores later template changes. The usable bottom is the paper height
// minus the bottom margin and the footer. For example, A4 portrait with a 10 mm margin and a 15 mm
// footer gives a limit of 272 mm. Title and master go only onto the first page. The 1e-6 keeps a
// band that fits exactly from being pushed onto a new page by rounding.
void ReportEngine::layout() {
    if (m_laidOut) return;
    m_pages.clear();
    const QSizeF paper = m_tpl.paperSize();
    const ReportBand& header = m_tpl.band(ReportBandKind::PageHeader);
    const ReportBand& footer = m_tpl.band(ReportBandKind::PageFooter);
    const double top = m_tpl.margins.top();
    const double limit = paper.height() - m_tpl.margins.bottom() - (footer.present ? footer.height : 0);

    double y = top;
    bool fresh = true;  // nothing but the page header on the current page yet
    auto newPage = [&]() {
        m_pages.append(Page());
        y = top;
        if (header.present) {
            m_pages.last().items.append({ReportBandKind::PageHeader, y});
            y += header.height;
        }
        fresh = true;
    };
    // A band that does not fit goes to a new page, unless the page is still empty (a band taller
    // than a page is printed anyway, cut at the paper's edge).
    auto place = [&](ReportBandKind kind, int row) {
        const ReportBand& band = m_tpl.band(kind);
        if (!band.present) return;
        if (y + band.height > limit + 1e-6 && !fresh) newPage();
        m_pages.last().items.append({kind, y, row});
        if (row >= 0) m_pages.last().detailRows.append(row);
        y += band.height;
        fresh = false;
    };

    newPage();
    place(ReportBandKind::Title, -1);
    place(ReportBandKind::Master, -1);
    // A missing or inactive detail set gives no rows, so the detail band is not printed at all.
    const int rows = m_detail && m_detail->isActive() ? m_detail->recordCount() : 0;
    const ReportBand& columns = m_tpl.band(ReportBandKind::ColumnHeader);
    const ReportBand& detail = m_tpl.band(ReportBandKind::Detail);
    // With no rows, or no detail band, the column header is printed once here, since the loop
    // below will not place it.
    if (rows == 0 || !detail.present) place(ReportBandKind::ColumnHeader, -1);
    if (detail.present) {
        int pageOfLastRow = -1;
        for (int r = 0; r < rows; ++r) {
            // The column header goes with the first row of each page; both move on together.
            if (y + detail.height > limit + 1e-6 && !fresh) newPage();
            // On a row's first appearance on a page, the header and the row must fit together, or
            // both move to a new page, so a header is never left alone at a page bottom.
            if (pageOfLastRow != m_pages.size() - 1 && columns.present) {
                if (y + columns.height + detail.height > limit + 1e-6 && !fresh) newPage();
                place(ReportBandKind::ColumnHeader, -1);
            }
            place(ReportBandKind::Detail, r);
            pageOfLastRow = int(m_pages.size()) - 1;
        }
    }
    place(ReportBandKind::Summary, -1);
    // Footers are added only after all pages exist, each at the usable bottom, so every page gets
    // one at the same height.
    if (footer.present)
        for (Page& p : m_pages) p.items.append({ReportBandKind::PageFooter, limit});
    m_laidOut = true;
}

// Lays out the pages if that has not happened yet, so the count is valid before any page is drawn.
int ReportEngine::pageCount() {
    layout();
    return int(m_pages.size());
}

// An explicit pipeline is searched alone. A bare name tries the detail set first inside the detail
// band and the master set first elsewhere. Detail fields use the context's row, or row 0 outside
// the detail band, and master fields use the current record. Numeric types come back as Money with
// *numeric set; others come back as display text, and a missing field or record gives an empty
// string.
QVariant ReportEngine::fieldValue(const QString& pipeline, const QString& field, const Context& c, bool* numeric) {
    *numeric = false;
    auto lookup = [&](const ClientDataSet* ds, bool detail) -> std::pair<const ClientDataSet*, int> {
        if (!ds || !ds->isActive() || ds->fieldIndex(field) < 0) return {nullptr, -1};
        int rec = -1;
        if (detail)
            rec = ds->recordAt(c.detailRow >= 0 ? c.detailRow : 0);
        else
            rec = ds->currentRecord();
        return {ds, rec};
    };
    std::pair<const ClientDataSet*, int> found{nullptr, -1};
    if (pipeline == kMasterPipeline) {
        found = lookup(m_master, false);
    } else if (pipeline == kDetailPipeline) {
        found = lookup(m_detail, true);
    } else if (c.inDetail) {
        found = lookup(m_detail, true);
        if (!found.first) found = lookup(m_master, false);
    } else {
        found = lookup(m_master, false);
        if (!found.first) found = lookup(m_detail, true);
    }
    if (!found.first || found.second < 0) return QString();
    const int index = found.first->fieldIndex(field);
    if (isNumericType(found.first->field(index)->type())) {
        *numeric = true;
        return number(Money::fromRaw(found.first->recordCurrencyRaw(found.second, index)));
    }
    return found.first->recordDisplayText(found.second, index);
}

// Without a row list, every detail record is summed; with one, only those rows are. Null values
// are skipped, and a missing set or field gives zero.
Money ReportEngine::detailSum(const QString& field, const QVector<int>* rows) {
    if (!m_detail || !m_detail->isActive()) return Money();
    const int index = m_detail->fieldIndex(field);
    if (index < 0) return Money();
    Money total;
    const int n = rows ? int(rows->size()) : m_detail->recordCount();
    for (int i = 0; i < n; ++i) {
        const int rec = m_detail->recordAt(rows ? rows->at(i) : i);
        if (rec >= 0 && !m_detail->recordIsNull(rec, index)) total += Money::fromRaw(m_detail->recordCurrencyRaw(rec, index));
    }
    return total;
}

// Add sums only when both sides are numbers and otherwise joins them as text: 1 + 2 gives 3, but
// '1' + 2 gives "12". Sub and Neg turn text into numbers, so non-numeric text counts as 0.
// Function names are lowercase here because parseName lowercased them.
QVariant ReportEngine::evaluate(const ReportExpr& e, const Context& c) {
    switch (e.kind) {
    case ReportExpr::Literal: return e.value;
    case ReportExpr::FieldRef: {
        bool numeric = false;
        return fieldValue(e.pipeline, e.name, c, &numeric);
    }
    case ReportExpr::Neg: return number(-toNumber(evaluate(*e.args[0], c)));
    case ReportExpr::Sub: return number(toNumber(evaluate(*e.args[0], c)) - toNumber(evaluate(*e.args[1], c)));
    case ReportExpr::Add: {
        const QVariant l = evaluate(*e.args[0], c);
        const QVariant r = evaluate(*e.args[1], c);
        if (isNumber(l) && isNumber(r)) return number(l.value<Money>() + r.value<Money>());
        return toText(l) + toText(r);
    }
    case ReportExpr::Call: break;
    }
    const QString& f = e.name;
    // Pages count from 1 here; pages() forces layout.
    if (f == QLatin1String("page")) return number(c.page + 1);
    if (f == QLatin1String("pages")) return number(pageCount());
    if (f == QLatin1String("date"))
        return m_printDate.toString(e.args.isEmpty() ? QStringLiteral("yyyy-MM-dd") : qtDateFormat(toText(evaluate(*e.args[0], c))));
    if (f == QLatin1String("count")) return number(m_detail && m_detail->isActive() ? m_detail->recordCount() : 0);
    // Outside the detail band, detailRow is -1, so line() gives 0.
    if (f == QLatin1String("line")) return number(c.detailRow + 1);
    if (f == QLatin1String("sum") || f == QLatin1String("pagesum")) {
        const ReportExpr& arg = *e.args[0];
        // Summing a master field gives its single value. A bare field name has an empty pipeline,
        // so it is summed over the detail rows.
        if (arg.pipeline == kMasterPipeline) {
            bool numeric = false;
            return number(toNumber(fieldValue(arg.pipeline, arg.name, c, &numeric)));
        }
        layout();
        // pagesum uses the rows placed on this page; if the page is outside the layout, it falls
        // back to the total of all rows.
        const bool perPage = f == QLatin1String("pagesum") && c.page < m_pages.size();
        return number(detailSum(arg.name, perPage ? &m_pages[c.page].detailRows : nullptr));
    }
    if (f == QLatin1String("words") || f == QLatin1String("moneyinwords"))
        return moneyInWords(toNumber(evaluate(*e.args[0], c)));
    if (f == QLatin1String("format")) {
        const QVariant v = evaluate(*e.args[0], c);
        return formatReportNumber(toNumber(v), toText(evaluate(*e.args[1], c)));
    }
    return QString();
}

// Without a format, or for a null value, the data set's display text is printed. Numeric fields
// use the format as a number picture, and date and time fields use it as a date picture. Text that
// begins with a valid yyyy-MM-dd date is reformatted only when the picture contains a 'y'.
// Otherwise the display text is printed.
QString ReportEngine::fieldText(const ReportElement& e, const Context& c) {
    const ClientDataSet* ds = e.pipeline == kDetailPipeline ? m_detail : m_master;
    if (!ds || !ds->isActive()) return QString();
    const int index = ds->fieldIndex(e.field);
    if (index < 0) return QString();
    const int rec = e.pipeline == kDetailPipeline ? ds->recordAt(c.detailRow >= 0 ? c.detailRow : 0) : ds->currentRecord();
    if (rec < 0) return QString();
    if (e.format.isEmpty() || ds->recordIsNull(rec, index)) return ds->recordDisplayText(rec, index);
    const FieldType type = ds->field(index)->type();
    if (isNumericType(type)) return formatReportNumber(Money::fromRaw(ds->recordCurrencyRaw(rec, index)), e.format);
    const QVariant v = ds->recordValue(rec, index);
    if (type == FieldType::Date) return v.toDate().toString(qtDateFormat(e.format));
    if (type == FieldType::DateTime) return v.toDateTime().toString(qtDateFormat(e.format));
    if (type == FieldType::Text) {
        // Dates kept as "yyyy-mm-dd" text print in the element's date format.
        const QDate d = QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
        if (d.isValid() && e.format.contains(QLatin1Char('y'))) return d.toString(qtDateFormat(e.format));
    }
    return ds->recordDisplayText(rec, index);
}

// Text elements print as written, and field elements go through fieldText. An expression with no
// compiled tree prints nothing, and other kinds have no text.
QString ReportEngine::textOf(const ReportElement& e, const Context& c) {
    switch (e.kind) {
    case ReportElementKind::Text: return e.text;
    case ReportElementKind::Field: return fieldText(e, c);
    case ReportElementKind::Expression: {
        if (!e.compiled) return QString();
        const QVariant v = evaluate(*e.compiled, c);
        if (isNumber(v) && !e.format.isEmpty()) return formatReportNumber(v.value<Money>(), e.format);
        return toText(v);
    }
    default: return QString();
    }
}

// The detail context is derived from the row alone: any row of 0 or more counts as inside the
// detail band.
QString ReportEngine::elementText(const ReportElement& e, int detailRow, int page) {
    Context c;
    c.detailRow = detailRow;
    c.inDetail = detailRow >= 0;
    c.page = page;
    return textOf(e, c);
}

// Element positions are relative to the left margin and the band's top, converted to device
// pixels. The pen is at least 1 pixel: 0.2 mm at 96 dpi is about 0.76 px, which is raised to 1.
// Lines, boxes and images draw no borders or text. An image is scaled to fit the rect, keeping its
// aspect ratio, and is centred in it.
void ReportEngine::drawBand(QPainter& p, const ReportBand& band, double top, const Context& c, double pxPerMm) {
    const double left = m_tpl.margins.left();
    for (const ReportElement& e : band.elements) {
        const QRectF r((left + e.rect.x()) * pxPerMm, (top + e.rect.y()) * pxPerMm, e.rect.width() * pxPerMm,
                       e.rect.height() * pxPerMm);
        const QColor color = e.color.isValid() ? e.color : QColor(Qt::black);
        QPen pen(color);
        pen.setWidthF(std::max(1.0, e.lineWidth * pxPerMm));
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        switch (e.kind) {
        case ReportElementKind::Line: p.drawLine(r.topLeft(), r.bottomRight()); continue;
        case ReportElementKind::Box: p.drawRect(r); continue;
        case ReportElementKind::Image:
            if (!e.image.isNull()) {
                QSizeF s = QSizeF(e.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
                p.drawImage(QRectF(r.x() + (r.width() - s.width()) / 2, r.y() + (r.height() - s.height()) / 2,
                                   s.width(), s.height()),
                            e.image);
            }
            continue;
        default: break;
        }
        if (e.borders & BorderLeft) p.drawLine(r.topLeft(), r.bottomLeft());
        if (e.borders & BorderTop) p.drawLine(r.topLeft(), r.topRight());
        if (e.borders & BorderRight) p.drawLine(r.topRight(), r.bottomRight());
        if (e.borders & BorderBottom) p.drawLine(r.bottomLeft(), r.bottomRight());
        const QString text = textOf(e, c);
        if (text.isEmpty()) continue;
        p.setFont(reportQFont(e.hasFont ? e.font : m_tpl.font));
        p.setPen(color);
        const double inset = 0.5 * pxPerMm;
        // Text is inset 0.5 mm on each side so it does not touch the borders, and wrap adds word
        // wrapping to the element's own alignment.
        p.drawText(r.adjusted(inset, 0, -inset, 0), int(e.align) | (e.wrap ? Qt::TextWordWrap : 0), text);
    }
}

// The scale comes from the device's logical dpi, so the same code draws on images and printers. A
// page outside the layout draws nothing. The painter state is saved and restored around the page.
void ReportEngine::renderPage(QPainter& painter, int page) {
    layout();
    if (page < 0 || page >= m_pages.size()) return;
    const double pxPerMm = painter.device()->logicalDpiX() / 25.4;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const Placement& pl : m_pages[page].items) {
        Context c;
        c.page = page;
        c.detailRow = pl.detailRow;
        c.inDetail = pl.band == ReportBandKind::Detail;
        drawBand(painter, m_tpl.band(pl.band), pl.y, c, pxPerMm);
    }
    painter.restore();
}

// The image is the paper size at the given dpi. For example, A4 portrait at 96 dpi is 793.7 by
// 1122.5 pixels, rounded to 794 by 1123. The dots-per-metre value (96 / 0.0254, rounded to 3780)
// makes renderPage read back the same dpi.
QImage ReportEngine::renderPage(int page, double dpi) {
    const QSizeF paper = m_tpl.paperSize();
    QImage image(QSize(qRound(paper.width() * dpi / 25.4), qRound(paper.height() * dpi / 25.4)),
                 QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    renderPage(painter, page);
    return image;
}

// Full-page mode and zero page margins are used because the template's margins are already part of
// every position. Custom paper is matched exactly, and a named paper is found by fuzzy size match.
// A new device page is started before every page after the first. On failure the painter is ended
// before the error is thrown.
void ReportEngine::print(QPagedPaintDevice& device) {
    layout();
    if (auto* printer = dynamic_cast<QPrinter*>(&device)) printer->setFullPage(true);
    QPageSize size = m_tpl.paper == QLatin1String("Custom")
                         ? QPageSize(m_tpl.pageSize, QPageSize::Millimeter, QString(), QPageSize::ExactMatch)
                         : QPageSize(QPageSize::id(m_tpl.pageSize, QPageSize::Millimeter, QPageSize::FuzzyMatch));
    const QPageLayout pageLayout(size, m_tpl.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                 QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    device.setPageLayout(pageLayout);
    QPainter painter;
    if (!painter.begin(&device)) throw ReportError(QStringLiteral("打印设备无法开始打印"));
    for (int i = 0; i < m_pages.size(); ++i) {
        if (i > 0 && !device.newPage()) {
            painter.end();
            throw ReportError(QStringLiteral("打印设备无法换页"));
        }
        renderPage(painter, i);
    }
    if (!painter.end()) throw ReportError(QStringLiteral("打印设备无法完成打印"));
}

}  // namespace arap::client
