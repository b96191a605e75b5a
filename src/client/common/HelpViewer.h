#pragma once
// The library's help viewer: pages, contents and keyword index of a compiled HTML help file (.chm),
// read with the help reader library (chmlib) loaded at run time.

#include <QByteArray>
#include <QPointer>
#include <QStringList>
#include <QTextBrowser>
#include <QUrl>
#include <QVector>
#include <QWidget>
#include <memory>
#include <optional>

struct chmFile;
struct chmUnitInfo;

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace arap::client {

// The functions of the help reader library the viewer calls, resolved when the library is loaded.
struct ChmFunctions {
    using Enumerator = int (*)(chmFile* file, chmUnitInfo* info, void* context);
    chmFile* (*open)(const char* fileName) = nullptr;
    void (*close)(chmFile* file) = nullptr;
    int (*resolveObject)(chmFile* file, const char* path, chmUnitInfo* info) = nullptr;
    long long (*retrieveObject)(chmFile* file, chmUnitInfo* info, unsigned char* buffer, unsigned long long offset,
                                long long length) = nullptr;
    int (*enumerate)(chmFile* file, int what, Enumerator callback, void* context) = nullptr;
};

// One compiled help file opened for reading: its objects by path.
class ChmArchive {
public:
    ChmArchive(const ChmFunctions& chm, const QString& fileName);
    ~ChmArchive();
    ChmArchive(const ChmArchive&) = delete;
    ChmArchive& operator=(const ChmArchive&) = delete;

    bool isOpen() const { return m_file != nullptr; }
    // Whether the file holds an object at this path ("/html/a.htm"; letter case does not matter).
    bool contains(const QString& path) const;
    // The object at a path; nullopt when it is absent or cannot be read.
    std::optional<QByteArray> read(const QString& path) const;
    // The paths of the file's ordinary objects (pages, pictures, style sheets, sitemaps).
    QStringList paths() const;

private:
    ChmFunctions m_chm;
    chmFile* m_file = nullptr;
};

// One entry of a sitemap: a title of the contents (.hhc) or a keyword of the index (.hhk).
struct SitemapEntry {
    QString name;        // the title or keyword (the entry's first Name)
    QStringList locals;  // the pages it points to, in the file's order
    QString seeAlso;     // index only: another keyword to look up instead
    int depth = 0;       // nesting level; 0 at the top
};

// The entries of a sitemap page (<OBJECT type="text/sitemap"> with <param name=.. value=..>, nested
// in <UL> lists), in document order.
QVector<SitemapEntry> parseSitemap(const QString& html);

// Decodes a text object of a help file: a byte-order mark or a charset named in the text wins, then
// UTF-8 when the bytes are valid UTF-8, else the help file's code page (GBK for Chinese files).
QString decodeHelpText(const QByteArray& bytes, const QByteArray& codePage = QByteArrayLiteral("GB18030"));

// The page pane of the help viewer: reads pages, pictures and style sheets out of the help file,
// so the links inside the file work.
class THelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit THelpBrowser(QWidget* parent = nullptr);
    // The help file the pages come from (nullptr: none) and the code page of its texts.
    void setArchive(const ChmArchive* archive, const QByteArray& codePage);
    QVariant loadResource(int type, const QUrl& name) override;

private:
    const ChmArchive* m_archive = nullptr;
    QByteArray m_codePage;
};

// The help window over one compiled help file: contents, keyword index with a search box, pages.
// A top-level, non-modal window owned by the window that asked for help, deleted when closed.
class THelpViewer : public QWidget {
    Q_OBJECT
public:
    // The open viewer of this help file (brought to the front), or a new one owned by owner.
    static THelpViewer* open(QWidget* owner, const QString& fileName, const ChmFunctions& chm);
    ~THelpViewer() override;

    // Addresses of pages inside the help file use this scheme: chm:///html/page.htm.
    static constexpr const char* Scheme = "chm";

    QString fileName() const { return m_fileName; }
    bool isFileOpen() const;
    QString title() const { return m_title; }
    QString defaultTopic() const { return m_defaultTopic; }
    QStringList keywords() const;  // the index's keywords, in the file's order
    THelpBrowser* browser() const { return m_browser; }

    // Shows the page of a keyword of the index (letter case does not matter; "a;b" tries each in
    // turn) and answers true. An unknown or empty name shows the index with the name in its search
    // box, and the default topic, and answers false.
    bool showKeyword(const QString& name);
    // Brings the index forward with this text in its search box.
    void showIndex(const QString& text);
    // Shows a page of the help file given as the sitemaps and links name it; false when the file
    // holds no such page.
    bool showTopic(const QString& local);
    // Shows the file's default topic (or the first page of its contents).
    void showDefaultTopic();

private:
    THelpViewer(QWidget* owner, const QString& fileName, const ChmFunctions& chm);
    void buildUi();
    void load();
    void showMessagePage(const QString& text);
    bool showUrl(const QUrl& url);
    void filterIndex(const QString& text);
    void openIndexItem(QListWidgetItem* item);
    void openContentsItem(QTreeWidgetItem* item);
    void openLink(const QUrl& url);
    int findKeyword(const QString& keyword) const;
    // The address of a page named relative to a folder of the help file ("/" or "/html/").
    static QUrl topicUrl(const QString& local, const QString& folder);

    QString m_fileName;
    ChmFunctions m_chm;
    std::unique_ptr<ChmArchive> m_archive;
    QByteArray m_codePage = QByteArrayLiteral("GB18030");
    QString m_title;
    QString m_defaultTopic;  // path inside the file
    struct Keyword {
        SitemapEntry entry;
        QUrl url;  // the entry's first page; empty when it has none
    };
    QVector<Keyword> m_index;

    QTabWidget* m_tabs = nullptr;
    QTreeWidget* m_contents = nullptr;
    QWidget* m_indexPage = nullptr;
    QLineEdit* m_search = nullptr;
    QListWidget* m_indexList = nullptr;
    THelpBrowser* m_browser = nullptr;
};

}  // namespace arap::client
