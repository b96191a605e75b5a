#pragma once
// The file writers of grid export, one class per kind of file. Each writes a whole ExportTable
// (title row first) to a path; GridExport.cpp hands it a temporary path and renames the result.

#include "client/common/GridExport.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace arap::client {

// Writes one table as one kind of file.
class ExportWriter {
public:
    virtual ~ExportWriter() = default;
    // Writes the table at path (creating or replacing the file); false with a reason on failure.
    virtual bool write(const ExportTable& table, const QString& path, QString* error) const;
    // The file's bytes, for the writers that build them in memory.
    virtual QByteArray render(const ExportTable& table, QString* error) const = 0;
};

// Comma-separated values: quoted where needed, CRLF lines, UTF-8 with a byte-order mark.
class CsvExportWriter : public ExportWriter {
public:
    QByteArray render(const ExportTable& table, QString* error) const override;
};

// Tab-separated text, CRLF lines, UTF-8 with a byte-order mark.
class TextExportWriter : public ExportWriter {
public:
    QByteArray render(const ExportTable& table, QString* error) const override;
};

// An HTML page holding one table, UTF-8 with a charset declaration.
class HtmlExportWriter : public ExportWriter {
public:
    QByteArray render(const ExportTable& table, QString* error) const override;
};

// A rich-text document holding one table; characters beyond ASCII as \uN escapes.
class RtfExportWriter : public ExportWriter {
public:
    QByteArray render(const ExportTable& table, QString* error) const override;
};

// An Excel 97-2003 workbook: BIFF8 records in a compound file, one sheet.
class XlsExportWriter : public ExportWriter {
public:
    QByteArray render(const ExportTable& table, QString* error) const override;
};

// An Excel 2007 workbook written through libxlsxwriter, one sheet.
class XlsxExportWriter : public ExportWriter {
public:
    bool write(const ExportTable& table, const QString& path, QString* error) const override;
    QByteArray render(const ExportTable& table, QString* error) const override;  // through a temporary file
};

// The writer of a kind; nullptr for the kinds that write nothing.
std::unique_ptr<ExportWriter> exportWriterFor(ExportKind kind);

// A compound file (the container of Excel 97-2003 workbooks) holding one stream under the root,
// in 512-byte sectors; the stream is padded to 4096 bytes so that no mini stream is needed.
QByteArray compoundFileWithStream(const QString& streamName, QByteArray stream);

}  // namespace arap::client
