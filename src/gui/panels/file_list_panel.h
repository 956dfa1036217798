#pragma once

#include "records/format_filter.h"

#include <QFont>
#include <QStringList>
#include <QWidget>

#include <optional>

class QComboBox;
class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTextEdit;
class QTimer;

// The selection buttons, the format filter and the paged list of the selected files with its busy
// indicator. Pages are rendered into the view in chunks, so a page of thousands of names never holds
// the window still. PgUp, PgDn, Home and End in the view turn the pages.
class FileListPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileListPanel)

public:
    FileListPanel(int page_size, int render_chunk_size, QWidget *parent = nullptr);

    QPushButton *folder_button() const { return m_folder_btn; }
    QPushButton *files_button() const { return m_file_btn; }
    QComboBox *format_combo() const { return m_format_combo; }
    QSpinBox *page_spin() const { return m_page_spin; }
    QTextEdit *list_view() const { return m_list_text; }
    QProgressBar *loading_bar() const { return m_loading_bar; }
    QLabel *loading_icon() const { return m_loading_icon; }
    QTimer *loading_timer() const { return m_loading_timer; }
    const QStringList &loading_frames() const { return m_loading_frames; }
    int loading_frame_index() const { return m_loading_frame_index; }

    // "all", "photo" or "video", from the filter's current item.
    FormatFilter format_filter() const;
    // Shows a stored filter without announcing a change.
    void set_format_filter_index(int index);
    void set_selection_enabled(bool enabled);
    void set_filter_enabled(bool enabled);

    // The list: a header and its entries, shown from the first page.
    void set_content(const QString &header, const QStringList &entries);
    // A line under the page line that says what the last preview left out ("1 file is skipped: no
    // capture time"); empty removes it. A new content removes it too.
    void set_preview_note(const QString &note);
    const QString &preview_note() const { return m_preview_note; }
    const QStringList &entries() const { return m_entries; }
    const QString &header() const { return m_header; }
    int page() const { return m_page; }
    int total_pages() const;
    void set_page(int page);
    void set_page_size(int size) { m_page_size = size; }
    void set_render_chunk_size(int size) { m_render_chunk_size = size; }
    void set_loading(bool loading);
    // Entries of the current page not yet written into the view.
    int pending_render_lines() const { return int(m_render_lines.size()) - m_render_pos; }

    // Lines up the filter's combo under "Select Files" (after a resize or a splitter move).
    void sync_filter_combo_alignment();

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void select_folder_clicked();
    void select_files_clicked();
    void format_filter_changed(int index);

private:
    void render_page();
    void render_text_chunked(const QStringList &header_lines, const QStringList &page_entries);
    void append_chunk(int render_token, int chunk_size);
    void tick_loading_icon();

    int m_page_size;
    int m_render_chunk_size;
    QPushButton *m_folder_btn = nullptr;
    QPushButton *m_file_btn = nullptr;
    QLabel *m_filter_label = nullptr;
    QGridLayout *m_filter_row = nullptr;
    QComboBox *m_format_combo = nullptr;
    QLabel *m_loading_icon = nullptr;
    QProgressBar *m_loading_bar = nullptr;
    QSpinBox *m_page_spin = nullptr;
    QTextEdit *m_list_text = nullptr;

    QStringList m_entries;
    QString m_header;
    QString m_preview_note;
    int m_page = 1;
    int m_render_token = 0;
    QStringList m_render_lines;
    int m_render_pos = 0;

    QTimer *m_loading_timer = nullptr;
    QStringList m_loading_frames;
    std::optional<QFont> m_loading_font;
    int m_loading_frame_index = 0;
};
