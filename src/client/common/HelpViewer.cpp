/*
 * Reads compiled HTML help files through chmlib functions passed in at run time and shows them in
 * a window with a contents tree, a keyword index and a browser pane. ChmArchive wraps one open
 * file and reads objects by path. parseSitemap and parseTag turn the contents and index pages into
 * flat entries with depths, and decodeHelpText picks a text encoding. THelpViewer::load reads the
 * file's system record, fills the tree and index, and points THelpBrowser at the archive, whose
 * loadResource serves every page, stylesheet and image under the viewer's own URL scheme. A static
 * map keeps one viewer per help file, so repeated help requests reuse the window.
 */
#include "client/common/HelpViewer.h"

#include <chm_lib.h>

#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QSplitter>
#include <QStringDecoder>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <type_traits>

namespace arap::client {

// The function pointers must match the library's own declarations.
static_assert(std::is_same_v<decltype(ChmFunctions::open), decltype(&::chm_open)>);
static_assert(std::is_same_v<decltype(ChmFunctions::close), decltype(&::chm_close)>);
static_assert(std::is_same_v<decltype(ChmFunctions::resolveObject), decltype(&::chm_resolve_object)>);
static_assert(std::is_same_v<decltype(ChmFunctions::retrieveObject), decltype(&::chm_retrieve_object)>);
static_assert(std::is_same_v<decltype(ChmFunctions::enumerate), decltype(&::chm_enumerate)>);

namespace {

// Objects larger than this are taken for damage rather than read into memory.
constexpr unsigned long long MaxObjectSize = 64ull * 1024 * 1024;

// A path inside the help file: forward slashes, one leading slash.
QString archivePath(QString path) {
    // Example: "html\page.htm" becomes "/html/page.htm", the form passed to the library's lookups.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!path.startsWith(QLatin1Char('/'))) path.prepend(QLatin1Char('/'));
    return path;
}

// Keeps everything up to and including the last slash: "/a/b.hhc" gives "/a/", and a path without
// a slash gives an empty string.
QString folderOf(const QString& path) { return path.left(path.lastIndexOf(QLatin1Char('/')) + 1); }

QString pathOfUrl(const QUrl& url) {
    // An empty URL path stands for the archive's root.
    const QString p = url.path(QUrl::FullyDecoded);
    return p.isEmpty() ? QStringLiteral("/") : p;
}

// Reads little-endian values byte by byte, so alignment and host byte order do not matter: bytes
// 0x34 0x12 give 0x1234.
quint16 le16(const char* p) { return quint16(quint8(p[0]) | quint8(p[1]) << 8); }
quint32 le32(const char* p) { return quint32(le16(p)) | quint32(le16(p + 2)) << 16; }

// The code page of the texts of a help file written for a language (Windows LCID).
QByteArray codePageOfLanguage(quint32 lcid) {
    // Whole 16-bit identifiers are matched first, then the low ten bits alone. For example, 0x1004
    // misses the first switch, and its low bits 0x004 select GB18030.
    switch (lcid & 0xffff) {
    case 0x0404: case 0x0c04: case 0x1404: return QByteArrayLiteral("Big5");
    case 0x0411: return QByteArrayLiteral("Shift_JIS");
    case 0x0412: return QByteArrayLiteral("EUC-KR");
    default: break;
    }
    switch (lcid & 0x3ff) {  // the primary language
    case 0x04: return QByteArrayLiteral("GB18030");
    case 0x19: case 0x22: case 0x23: return QByteArrayLiteral("windows-1251");
    case 0x05: case 0x0e: case 0x15: return QByteArrayLiteral("windows-1250");
    case 0x08: return QByteArrayLiteral("windows-1253");
    case 0x1f: return QByteArrayLiteral("windows-1254");
    default: break;
    }
    // A zero identifier falls back to GB18030, any other unlisted one to windows-1252.
    return lcid == 0 ? QByteArrayLiteral("GB18030") : QByteArrayLiteral("windows-1252");
}

QString decodeEntities(const QString& s) {
    // Text without an ampersand is returned unchanged at once.
    if (!s.contains(QLatin1Char('&'))) return s;
    static const QHash<QString, QString> named = {
        {QStringLiteral("amp"), QStringLiteral("&")},   {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},    {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},  {QStringLiteral("nbsp"), QString(QChar(0xa0))},
        {QStringLiteral("reg"), QString(QChar(0xae))},  {QStringLiteral("copy"), QString(QChar(0xa9))},
    };
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const qsizetype semi = s.at(i) == QLatin1Char('&') ? s.indexOf(QLatin1Char(';'), i + 1) : -1;
        // Only a semicolon within ten characters of the ampersand closes a reference; otherwise
        // the ampersand is copied as a plain character.
        if (semi > i + 1 && semi - i <= 10) {
            const QString ref = s.mid(i + 1, semi - i - 1);
            bool ok = false;
            char32_t code = 0;
            // Hex and decimal references are both accepted, so "&#65;" and "&#x41;" give the same
            // character. Zero and values above 0x10ffff fall through to the name lookup and then
            // to plain copying.
            if (ref.startsWith(QLatin1String("#x"), Qt::CaseInsensitive)) code = ref.mid(2).toUInt(&ok, 16);
            else if (ref.startsWith(QLatin1Char('#'))) code = ref.mid(1).toUInt(&ok, 10);
            if (ok && code > 0 && code <= 0x10ffff) {
                out += QString::fromUcs4(&code, 1);
                i = semi;
                continue;
            }
            // Names are matched in lower case, so "&AMP;" also decodes. An unknown name such as
            // "&foo;" is copied character by character.
            const auto it = named.constFind(ref.toLower());
            if (it != named.constEnd()) {
                out += *it;
                i = semi;
                continue;
            }
        }
        out += s.at(i);
    }
    return out;
}

// One tag of a sitemap page: its name (lower case), whether it closes, and its attributes.
struct Tag {
    QString name;
    bool closing = false;
    QHash<QString, QString> attributes;  // names in lower case, values as written
};

Tag parseTag(QStringView text) {
    Tag tag;
    qsizetype i = 0;
    const qsizetype n = text.size();
    // The text is what lies between '<' and '>'; a leading slash marks a closing tag.
    if (i < n && text[i] == QLatin1Char('/')) {
        tag.closing = true;
        ++i;
    }
    const qsizetype nameStart = i;
    while (i < n && !text[i].isSpace() && text[i] != QLatin1Char('/')) ++i;
    // The name ends at whitespace or a slash, so "br/" names br.
    tag.name = text.mid(nameStart, i - nameStart).toString().toLower();
    while (i < n) {
        while (i < n && (text[i].isSpace() || text[i] == QLatin1Char('/'))) ++i;
        const qsizetype an = i;
        while (i < n && !text[i].isSpace() && text[i] != QLatin1Char('=') && text[i] != QLatin1Char('/')) ++i;
        const QString attr = text.mid(an, i - an).toString().toLower();
        while (i < n && text[i].isSpace()) ++i;
        QString value;
        // A value follows an equals sign. A quoted value runs to the matching quote of either
        // kind, an unquoted one to the next whitespace, and an attribute without '=' gets an empty
        // value.
        if (i < n && text[i] == QLatin1Char('=')) {
            ++i;
            while (i < n && text[i].isSpace()) ++i;
            if (i < n && (text[i] == QLatin1Char('"') || text[i] == QLatin1Char('\''))) {
                const QChar quote = text[i++];
                const qsizetype vs = i;
                while (i < n && text[i] != quote) ++i;
                value = text.mid(vs, i - vs).toString();
                if (i < n) ++i;
            } else {
                const qsizetype vs = i;
                while (i < n && !text[i].isSpace()) ++i;
                value = text.mid(vs, i - vs).toString();
            }
        }
        // Only the first occurrence of an attribute is kept.
        if (!attr.isEmpty() && !tag.attributes.contains(attr)) tag.attributes.insert(attr, value);
        if (an == i) ++i;  // a stray character: step over it
    }
    return tag;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

ChmArchive::ChmArchive(const ChmFunctions& chm, const QString& fileName) : m_chm(chm) {
    // A missing or empty file name leaves m_file null, so every query below answers empty without
    // calling the library.
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile()) return;
    // The path goes to the library in the local 8-bit file name encoding.
    m_file = m_chm.open(QFile::encodeName(fileName).constData());
}

ChmArchive::~ChmArchive() {
    // Only a file that opened is closed.
    if (m_file) m_chm.close(m_file);
}

bool ChmArchive::contains(const QString& path) const {
    if (!m_file) return false;
    chmUnitInfo info{};
    // Paths are normalized by archivePath and passed in UTF-8.
    return m_chm.resolveObject(m_file, archivePath(path).toUtf8().constData(), &info) == CHM_RESOLVE_SUCCESS;
}

std::optional<QByteArray> ChmArchive::read(const QString& path) const {
    if (!m_file) return std::nullopt;
    chmUnitInfo info{};
    if (m_chm.resolveObject(m_file, archivePath(path).toUtf8().constData(), &info) != CHM_RESOLVE_SUCCESS)
        return std::nullopt;
    // An object above MaxObjectSize is refused before any memory is reserved.
    if (info.length > MaxObjectSize) return std::nullopt;
    QByteArray data(qsizetype(info.length), Qt::Uninitialized);
    // An empty object is a valid result, returned without a read call.
    if (info.length == 0) return data;
    const long long got = m_chm.retrieveObject(m_file, &info, reinterpret_cast<unsigned char*>(data.data()), 0,
                                               (long long)info.length);
    // A read that returns nothing or fails gives no data. A short read is kept, truncated to the
    // bytes received.
    if (got <= 0) return std::nullopt;
    data.truncate(qsizetype(got));
    return data;
}

QStringList ChmArchive::paths() const {
    QStringList out;
    if (!m_file) return out;
    // A lambda without captures converts to the plain function pointer the library expects; the
    // list travels through the context pointer.
    const ChmFunctions::Enumerator collect = [](chmFile*, chmUnitInfo* info, void* context) -> int {
        static_cast<QStringList*>(context)->append(QString::fromUtf8(info->path));
        return CHM_ENUMERATOR_CONTINUE;
    };
    // The flags ask for normal objects that are files.
    m_chm.enumerate(m_file, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, collect, &out);
    return out;
}

// ---------------------------------------------------------------------------------------------

QVector<SitemapEntry> parseSitemap(const QString& html) {
    // Scans tag by tag, tracking the list nesting depth and the object being read. Each closed
    // text/sitemap object with a name becomes one entry.
    QVector<SitemapEntry> out;
    int depth = 0;
    bool inObject = false;
    bool isSitemap = false;
    SitemapEntry current;
    const qsizetype n = html.size();
    qsizetype i = 0;
    while ((i = html.indexOf(QLatin1Char('<'), i)) >= 0) {
        // Comments are skipped whole; an unterminated comment ends the scan.
        if (QStringView(html).mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
            if (end < 0) break;
            i = end + 3;
            continue;
        }
        qsizetype j = i + 1;
        QChar quote;
        // The tag ends at the first '>' outside quotes, so a '>' inside an attribute value does
        // not end it. With no '>' the tag runs to the end of the text.
        for (; j < n; ++j) {
            const QChar c = html.at(j);
            if (!quote.isNull()) {
                if (c == quote) quote = QChar();
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
            } else if (c == QLatin1Char('>')) {
                break;
            }
        }
        const Tag tag = parseTag(QStringView(html).mid(i + 1, j - i - 1));
        i = j + 1;
        if (tag.name == QLatin1String("ul")) {
            // Each <ul> nests one level deeper and each </ul> goes back one, never below zero.
            depth = tag.closing ? qMax(0, depth - 1) : depth + 1;
        } else if (tag.name == QLatin1String("object")) {
            if (!tag.closing) {
                inObject = true;
                isSitemap = tag.attributes.value(QStringLiteral("type")).trimmed().compare(
                                QLatin1String("text/sitemap"), Qt::CaseInsensitive) == 0;
                current = SitemapEntry();
                // Objects directly inside the first list get depth 0; an object inside two <ul>
                // levels gets depth 1.
                current.depth = qMax(0, depth - 1);
            } else if (inObject) {
                // The entry is kept only when the object was a sitemap and gave a name.
                if (isSitemap && !current.name.isEmpty()) out.append(current);
                inObject = false;
            }
        } else if (tag.name == QLatin1String("param") && inObject && isSitemap) {
            // Param names are compared in lower case. Values have entities decoded and are
            // trimmed.
            const QString what = tag.attributes.value(QStringLiteral("name")).trimmed().toLower();
            const QString value = decodeEntities(tag.attributes.value(QStringLiteral("value"))).trimmed();
            // An empty value is ignored; continuing is safe because i already points past this
            // tag.
            if (value.isEmpty()) continue;
            if (what == QLatin1String("name")) {
                if (current.name.isEmpty()) current.name = value;  // later names title the further pages
            } else if (what == QLatin1String("local")) {
                // Every Local is kept in order; the viewer opens the first one.
                current.locals.append(value);
            } else if (what == QLatin1String("see also")) {
                // A later See Also replaces an earlier one.
                current.seeAlso = value;
            }
        }
    }
    return out;
}

QString decodeHelpText(const QByteArray& bytes, const QByteArray& codePage) {
    // A byte order mark decides first.
    if (const auto bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder d(*bom);
        return d(bytes);
    }
    // Next comes a charset declared in the first 2048 bytes, read as Latin-1 so that any bytes can
    // be searched. A name the decoder does not know falls through.
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*[\"']?([A-Za-z0-9_.:-]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = charset.match(QString::fromLatin1(bytes.left(2048)));
    if (m.hasMatch()) {
        QByteArray name = m.captured(1).toLatin1();
        // Texts labelled GB2312 or GBK are written in GBK, whose superset GB18030 reads them all.
        if (name.compare("gb2312", Qt::CaseInsensitive) == 0 || name.compare("gbk", Qt::CaseInsensitive) == 0)
            name = QByteArrayLiteral("GB18030");
        QStringDecoder d(name.constData());
        if (d.isValid()) return d(bytes);
    }
    {
        // Then strict UTF-8: its result is used only if no invalid sequence was met.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString s = utf8(bytes);
        if (!utf8.hasError()) return s;
    }
    // Last comes the file's language code page, and Latin-1 when the decoder does not know even
    // that name.
    QStringDecoder d(codePage.constData());
    if (d.isValid()) return d(bytes);
    return QString::fromLatin1(bytes);
}

// ---------------------------------------------------------------------------------------------

THelpBrowser::THelpBrowser(QWidget* parent) : QTextBrowser(parent) {
    setObjectName(QStringLiteral("HelpBrowser"));
    setOpenLinks(false);  // the viewer follows links itself, inside the help file or outside
    setOpenExternalLinks(false);
}

void THelpBrowser::setArchive(const ChmArchive* archive, const QByteArray& codePage) {
    // The browser reads through this pointer without owning it; the viewer clears it before the
    // archive is replaced or destroyed.
    m_archive = archive;
    m_codePage = codePage;
}

QVariant THelpBrowser::loadResource(int type, const QUrl& name) {
    // Only objects of the help file are shown: nothing is read from disk or the network.
    const QUrl url = name.isRelative() ? source().resolved(name) : name;
    // Relative names are resolved against the current page, so "img/a.gif" on "/topics/p.htm"
    // reads "/topics/img/a.gif". Anything outside the viewer's scheme, or any request with no
    // archive set, gets no resource.
    if (!m_archive || url.scheme() != QLatin1String(THelpViewer::Scheme)) return QVariant();
    const std::optional<QByteArray> data = m_archive->read(pathOfUrl(url));
    if (!data) return QVariant();
    // Text resources are decoded with the file's code page as the last fallback; images and other
    // types get the raw bytes.
    if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource ||
        type == QTextDocument::MarkdownResource)
        return decodeHelpText(*data, m_codePage);
    return *data;
}

// ---------------------------------------------------------------------------------------------

namespace {
// The open viewers by help file, so asking for help again reuses the window.
QHash<QString, QPointer<THelpViewer>>& openViewers() {
    // QPointer entries turn null when their viewer is deleted, which WA_DeleteOnClose does when
    // the window closes.
    static QHash<QString, QPointer<THelpViewer>> viewers;
    return viewers;
}

// Keyed by absolute path, so relative and absolute names of one file share a viewer.
QString viewerKey(const QString& fileName) { return QFileInfo(fileName).absoluteFilePath(); }
}  // namespace

THelpViewer* THelpViewer::open(QWidget* owner, const QString& fileName, const ChmFunctions& chm) {
    // operator[] creates an empty slot for a file not seen before.
    QPointer<THelpViewer>& slot = openViewers()[viewerKey(fileName)];
    // A missing or already deleted viewer is created anew; a live one whose file failed to open
    // retries the load.
    if (!slot) {
        slot = new THelpViewer(owner, fileName, chm);
    } else if (!slot->isFileOpen()) {
        slot->load();  // the file may have been put in place since
    }
    THelpViewer* v = slot.data();
    // Shown, raised and activated, so a reused window hidden behind others comes to the front.
    v->show();
    v->raise();
    v->activateWindow();
    return v;
}

THelpViewer::THelpViewer(QWidget* owner, const QString& fileName, const ChmFunctions& chm)
    : QWidget(owner, Qt::Window), m_fileName(fileName), m_chm(chm) {
    setObjectName(QStringLiteral("THelpViewer"));
    // Closing the window deletes it, and the open viewers map sees that through its QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    buildUi();
    // The widgets must exist before load, which fills them.
    load();
}

THelpViewer::~THelpViewer() {
    // The browser is a child widget, destroyed by the QWidget base only after this class's
    // members, m_archive among them, so its archive pointer is cleared first.
    m_browser->setArchive(nullptr, m_codePage);
    auto& viewers = openViewers();
    const QString key = viewerKey(m_fileName);
    const auto it = viewers.constFind(key);
    // The entry is removed only if it is null or still this viewer. Inside this destructor the
    // QPointer has not been cleared yet, and a slot holding another viewer is left alone.
    if (it != viewers.constEnd() && (it->isNull() || it->data() == this)) viewers.remove(key);
}

void THelpViewer::buildUi() {
    resize(900, 620);

    auto* back = new QToolButton(this);
    back->setObjectName(QStringLiteral("tbBack"));
    back->setText(QStringLiteral("后退"));
    auto* forward = new QToolButton(this);
    forward->setObjectName(QStringLiteral("tbForward"));
    forward->setText(QStringLiteral("前进"));
    auto* home = new QToolButton(this);
    home->setObjectName(QStringLiteral("tbHome"));
    home->setText(QStringLiteral("主页"));
    auto* bar = new QHBoxLayout;
    bar->addWidget(back);
    bar->addWidget(forward);
    bar->addWidget(home);
    bar->addStretch();

    m_contents = new QTreeWidget(this);
    m_contents->setObjectName(QStringLiteral("ContentsTree"));
    m_contents->setHeaderHidden(true);

    m_indexPage = new QWidget(this);
    m_indexPage->setObjectName(QStringLiteral("IndexPage"));
    auto* prompt = new QLabel(QStringLiteral("键入要查找的关键字："), m_indexPage);
    m_search = new QLineEdit(m_indexPage);
    m_search->setObjectName(QStringLiteral("SearchEdit"));
    m_search->setClearButtonEnabled(true);
    m_indexList = new QListWidget(m_indexPage);
    m_indexList->setObjectName(QStringLiteral("IndexList"));
    auto* indexLayout = new QVBoxLayout(m_indexPage);
    indexLayout->setContentsMargins(4, 4, 4, 4);
    indexLayout->addWidget(prompt);
    indexLayout->addWidget(m_search);
    indexLayout->addWidget(m_indexList);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("NavTabs"));
    m_tabs->addTab(m_contents, QStringLiteral("目录"));
    m_tabs->addTab(m_indexPage, QStringLiteral("索引"));

    m_browser = new THelpBrowser(this);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(m_tabs);
    split->addWidget(m_browser);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({260, 640});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(split, 1);

    // The history buttons follow the browser's own history: they start disabled and are switched
    // by its availability signals.
    connect(back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(home, &QToolButton::clicked, this, [this] { showDefaultTopic(); });
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QToolButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QToolButton::setEnabled);
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { openLink(url); });
    // Whenever a page is shown, the window title becomes the help title, followed by the page
    // title when the page has one.
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString t = m_browser->documentTitle();
        setWindowTitle(t.isEmpty() ? m_title : m_title + QStringLiteral(" - ") + t);
    });
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { filterIndex(text); });
    // Enter opens the current index item if it is visible, else the first visible one, so typing
    // part of a keyword and pressing Enter opens a filtered match.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        QListWidgetItem* item = m_indexList->currentItem();
        if (!item || item->isHidden()) {
            item = nullptr;
            for (int r = 0; r < m_indexList->count() && !item; ++r)
                if (!m_indexList->item(r)->isHidden()) item = m_indexList->item(r);
        }
        if (item) openIndexItem(item);
    });
    // Activation and single clicks both open an entry.
    connect(m_indexList, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { openIndexItem(item); });
    connect(m_indexList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { openIndexItem(item); });
    connect(m_contents, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { openContentsItem(item); });
    connect(m_contents, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { openContentsItem(item); });
}

// True only when an archive exists and its file opened.
bool THelpViewer::isFileOpen() const { return m_archive && m_archive->isOpen(); }

void THelpViewer::load() {
    // The browser's archive pointer is cleared before the assignment below destroys the old
    // archive.
    m_browser->setArchive(nullptr, m_codePage);
    m_archive = std::make_unique<ChmArchive>(m_chm, m_fileName);
    // Everything from a previous load is cleared, so load can run again on the same viewer.
    m_index.clear();
    m_indexList->clear();
    m_contents->clear();
    m_defaultTopic.clear();
    m_title = QStringLiteral("帮助 - ") + QFileInfo(m_fileName).fileName();
    setWindowTitle(m_title);
    // A file that cannot be opened shows a message page and leaves the tree and index empty.
    if (!m_archive->isOpen()) {
        showMessagePage(QStringLiteral("无法打开帮助文件：%1\n\n文件不存在，或者不是可以读取的帮助文件。").arg(m_fileName));
        return;
    }

    // The file's system record: contents and index files, default topic, title, language.
    QString contentsPath, indexPath;
    // Records begin after the first four bytes. Each has a 2-byte code and a 2-byte length, both
    // little-endian, then that many bytes of data.
    if (const std::optional<QByteArray> sys = m_archive->read(QStringLiteral("/#SYSTEM")); sys && sys->size() >= 4) {
        QHash<int, QByteArray> values;
        quint32 lcid = 0;
        for (qsizetype pos = 4; pos + 4 <= sys->size();) {
            const int code = le16(sys->constData() + pos);
            const int length = le16(sys->constData() + pos + 2);
            // mid clips a length that runs past the end, while pos still moves by the stated
            // length, which ends the loop.
            const QByteArray data = sys->mid(pos + 4, length);
            pos += 4 + length;
            // Code 4 holds the language identifier in its first four bytes. Codes 0 to 3 are read
            // below as contents path, index path, default topic and title, and only the first
            // record of a code counts.
            if (code == 4 && data.size() >= 4) {
                lcid = le32(data.constData());
            } else if (!values.contains(code)) {
                const qsizetype end = data.indexOf('\0');  // texts end at a zero byte
                values.insert(code, end < 0 ? data : data.left(end));
            }
        }
        // The code page is settled before any text of the file is decoded, since decodeHelpText
        // falls back on it.
        m_codePage = codePageOfLanguage(lcid);
        contentsPath = decodeHelpText(values.value(0), m_codePage).trimmed();
        indexPath = decodeHelpText(values.value(1), m_codePage).trimmed();
        m_defaultTopic = decodeHelpText(values.value(2), m_codePage).trimmed();
        const QString title = decodeHelpText(values.value(3), m_codePage).trimmed();
        if (!title.isEmpty()) m_title = title;
        setWindowTitle(m_title);
    }
    // The browser gets the archive only now, with the final code page.
    m_browser->setArchive(m_archive.get(), m_codePage);

    QStringList all;
    // The full list of paths is fetched at most once and shared by both fallback searches and the
    // default topic search.
    auto findByExtension = [&](const QString& ext) {
        if (all.isEmpty()) all = m_archive->paths();
        for (const QString& p : all)
            if (p.endsWith(ext, Qt::CaseInsensitive)) return p;
        return QString();
    };
    // A missing or dangling contents or index path falls back to the first object with the .hhc or
    // .hhk extension.
    if (contentsPath.isEmpty() || !m_archive->contains(contentsPath)) contentsPath = findByExtension(QStringLiteral(".hhc"));
    if (indexPath.isEmpty() || !m_archive->contains(indexPath)) indexPath = findByExtension(QStringLiteral(".hhk"));

    // Contents: a tree of titles.
    if (!contentsPath.isEmpty()) {
        contentsPath = archivePath(contentsPath);
        QVector<QTreeWidgetItem*> parents;  // parents[d]: the last title at depth d
        const QString text = decodeHelpText(m_archive->read(contentsPath).value_or(QByteArray()), m_codePage);
        for (const SitemapEntry& e : parseSitemap(text)) {
            // Depth is capped at the number of known ancestors. Entries at depths 0, 1 and 3 get d
            // 0, 1 and 2, so the third hangs under the depth 1 title.
            const qsizetype d = qMin<qsizetype>(e.depth, parents.size());
            QTreeWidgetItem* item = d > 0 ? new QTreeWidgetItem(parents[d - 1]) : new QTreeWidgetItem(m_contents);
            item->setText(0, e.name);
            if (!e.locals.isEmpty()) {
                // Only the first Local opens, resolved against the contents file's folder.
                const QUrl url = topicUrl(e.locals.first(), folderOf(contentsPath));
                item->setData(0, Qt::UserRole, url);
                // With no default topic from the system record, the first contents entry that
                // points inside the file becomes it.
                if (m_defaultTopic.isEmpty() && url.scheme() == QLatin1String(Scheme)) m_defaultTopic = pathOfUrl(url);
            }
            // Deeper levels are dropped, so later entries at this depth or below find this item as
            // their parent.
            parents.resize(d);
            parents.append(item);
        }
        m_contents->expandAll();
    }

    // Index: the keywords, sub-keywords indented under theirs.
    if (!indexPath.isEmpty()) {
        indexPath = archivePath(indexPath);
        const QString text = decodeHelpText(m_archive->read(indexPath).value_or(QByteArray()), m_codePage);
        for (const SitemapEntry& e : parseSitemap(text)) {
            // Each index entry keeps its resolved URL. The list item stores the entry's position
            // in m_index, which filterIndex and openIndexItem look up.
            Keyword k{e, e.locals.isEmpty() ? QUrl() : topicUrl(e.locals.first(), folderOf(indexPath))};
            // Four spaces per depth indent sub-keywords.
            auto* item = new QListWidgetItem(QString(e.depth * 4, QLatin1Char(' ')) + e.name, m_indexList);
            item->setData(Qt::UserRole, int(m_index.size()));
            m_index.append(k);
        }
    }

    // Last resort for the start page: the first .htm or .html object in enumeration order.
    if (m_defaultTopic.isEmpty()) {
        if (all.isEmpty()) all = m_archive->paths();
        for (const QString& p : all)
            if (p.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive) || p.endsWith(QLatin1String(".html"), Qt::CaseInsensitive)) {
                m_defaultTopic = p;
                break;
            }
    }
    showDefaultTopic();
}

void THelpViewer::showMessagePage(const QString& text) {
    // The history is cleared, so Back does not lead from the message to an earlier page.
    m_browser->clearHistory();
    // The text is escaped for HTML and its line breaks become <br>.
    m_browser->setHtml(QStringLiteral("<html><body><p>%1</p></body></html>")
                           .arg(text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"))));
}

QStringList THelpViewer::keywords() const {
    QStringList out;
    // Names in index order, sub-keywords included.
    for (const Keyword& k : m_index) out << k.entry.name;
    return out;
}

QUrl THelpViewer::topicUrl(const QString& local, const QString& folder) {
    QString s = local.trimmed();
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QUrl base;
    base.setScheme(QLatin1String(Scheme));
    base.setPath(folder.isEmpty() ? QStringLiteral("/") : folder);
    // "ms-its:file.chm::/page.htm" and "mk:@MSITStore:file.chm::/page.htm" name a page of the file.
    const qsizetype inFile = s.indexOf(QLatin1String("::"));
    // Example: "ms-its:help.chm::/a/b.htm" keeps "/a/b.htm", while "b.htm" with the folder "/a/"
    // resolves to "/a/b.htm".
    if (inFile >= 0) {
        s = s.mid(inFile + 2);
        if (!s.startsWith(QLatin1Char('/'))) s.prepend(QLatin1Char('/'));
    }
    const QUrl rel(s);
    if (!rel.isRelative() && rel.scheme() != QLatin1String(Scheme)) return rel;  // a page outside the file
    return base.resolved(rel);
}

bool THelpViewer::showUrl(const QUrl& url) {
    // URLs outside the scheme, or naming no object in the file, are refused, so the browser keeps
    // its current page instead of showing a missing one.
    if (!isFileOpen() || url.scheme() != QLatin1String(Scheme) || !m_archive->contains(pathOfUrl(url))) return false;
    m_browser->setSource(url);
    return true;
}

// Locals given here resolve against the archive root.
bool THelpViewer::showTopic(const QString& local) { return showUrl(topicUrl(local, QStringLiteral("/"))); }

void THelpViewer::showDefaultTopic() {
    // Nothing happens when no file is open, because load has already shown the message page then.
    if (!isFileOpen()) return;
    if (m_defaultTopic.isEmpty() || !showTopic(m_defaultTopic))
        showMessagePage(QStringLiteral("帮助文件 %1 中没有可以显示的页面。").arg(m_fileName));
}

int THelpViewer::findKeyword(const QString& keyword) const {
    // The two passes put a top-level keyword before a sub-keyword of the same name. Comparison
    // ignores case, and -1 means no match.
    for (int pass = 0; pass < 2; ++pass)  // keywords first, then sub-keywords
        for (int i = 0; i < m_index.size(); ++i)
            if ((pass == 0) == (m_index[i].entry.depth == 0) &&
                m_index[i].entry.name.compare(keyword, Qt::CaseInsensitive) == 0)
                return i;
    return -1;
}

bool THelpViewer::showKeyword(const QString& name) {
    const QString wanted = name.trimmed();
    // A name may list several keywords separated by ';'. Each is tried in turn, and the first that
    // opens a page wins.
    for (const QString& part : wanted.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        int i = findKeyword(part.trimmed());
        // A keyword with no page of its own but a See Also is replaced by the keyword it refers
        // to, one step only.
        if (i >= 0 && m_index[i].url.isEmpty() && !m_index[i].entry.seeAlso.isEmpty())
            i = findKeyword(m_index[i].entry.seeAlso);
        if (i >= 0 && showUrl(m_index[i].url)) return true;
    }
    // When nothing opens, the index is shown filtered by the whole name and the default topic
    // fills the page. An empty name shows the full index.
    showIndex(wanted);
    showDefaultTopic();
    return false;
}

void THelpViewer::showIndex(const QString& text) {
    m_tabs->setCurrentWidget(m_indexPage);
    m_search->setText(text);
    filterIndex(text);  // also when the text was already there
    m_search->setFocus();
}

void THelpViewer::filterIndex(const QString& text) {
    // Hides items whose keyword does not contain the text, ignoring case; an empty text shows
    // every item.
    const QString wanted = text.trimmed();
    for (int r = 0; r < m_indexList->count(); ++r) {
        QListWidgetItem* item = m_indexList->item(r);
        const Keyword& k = m_index[item->data(Qt::UserRole).toInt()];
        item->setHidden(!wanted.isEmpty() && !k.entry.name.contains(wanted, Qt::CaseInsensitive));
    }
}

void THelpViewer::openIndexItem(QListWidgetItem* item) {
    if (!item) return;
    const Keyword& k = m_index[item->data(Qt::UserRole).toInt()];
    // A keyword whose own page cannot be shown follows its See Also once.
    if (!showUrl(k.url) && !k.entry.seeAlso.isEmpty()) {
        const int i = findKeyword(k.entry.seeAlso);
        if (i >= 0) showUrl(m_index[i].url);
    }
}

void THelpViewer::openContentsItem(QTreeWidgetItem* item) {
    if (item) showUrl(item->data(0, Qt::UserRole).toUrl());
}

void THelpViewer::openLink(const QUrl& url) {
    // Links inside the file are followed in the browser, and ms-its style links are mapped into
    // the file. Web, mail and ftp links go to the desktop, and any other scheme is ignored.
    if (url.scheme() == QLatin1String(Scheme)) {
        showUrl(url);
        return;
    }
    const QString s = url.toString();
    if (s.contains(QLatin1String("::"))) {  // ms-its: and mk:@MSITStore: links into the file
        showUrl(topicUrl(s, QStringLiteral("/")));
        return;
    }
    static const QStringList outside = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
                                        QStringLiteral("ftp")};
    if (outside.contains(url.scheme().toLower())) QDesktopServices::openUrl(url);
}

}  // namespace arap::client
