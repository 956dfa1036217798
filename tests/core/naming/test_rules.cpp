/*
 * Table-driven checks of the naming rules: how a new file name is built from path, date, index and
 * markers, and how its pieces are obtained. The rows for new names and for original tokens depend
 * on each other, since a name that has been written is read again on the next run and has to give
 * back the same token. Further tables cover durations, panoramas, path normalising, start indexes
 * and conflict counters. The tests share no state through members; the conflict test alone works
 * on files, in a temporary folder of its own.
 */
#include "naming/rules.h"
#include "records/name_template.h"
#include "test_support.h"

#include <QTemporaryDir>
#include <QTest>

// Qt Test pairs slots by name: x_data() fills the table and x() runs once for each row, fetching
// columns by the names given to addColumn. Renaming a slot or a column on one side breaks the link
// at run time, not at compile time. video_duration_out_of_range has no table and runs once.
class TestRules : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot once before the first test, so isolate_home() has run before any row
    // is evaluated.
    void initTestCase() { isolate_home(); }

    void new_filename_data();
    void new_filename();
    void folder_labels_data();
    void folder_labels();
    void sanitize_data();
    void sanitize();
    void original_token_data();
    void original_token();
    void daily_index_data();
    void daily_index();
    void template_ids_data();
    void template_ids();
    void video_duration_data();
    void video_duration();
    void video_duration_out_of_range();
    void panorama_data();
    void panorama();
    void norm_path_data();
    void norm_path();
    void norm_path_of_posix_paths_data();
    void norm_path_of_posix_paths();
    void fallback_start_index_data();
    void fallback_start_index();
    void conflict_candidates_data();
    void conflict_candidates();
};

// Name parts are joined by "___" and the original token follows after "__". A1 orders them date,
// index, location, moment, time; A2 puts the moment after the time; A3 puts the location before
// the index. Duration and then LIVE or PANO come straight after the time.
void TestRules::new_filename_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("date_time");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("pano");
    QTest::addColumn<bool>("live");
    QTest::addColumn<QString>("duration");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("tpl");
    QTest::addColumn<QString>("expected");

    // This folder splits into the two labels Paris and Eiffel_Tower, so the rows using it show
    // where each template puts the moment.
    const QString pe = QStringLiteral("/photos/Paris___Eiffel_Tower/");
    QTest::newRow("A1") << pe + "IMG_1001.HEIC" << "2016-08-16_08.22.31" << 1 << false << false << "" << 3 << "A1"
                        << "2016-08-16___001___Paris___Eiffel_Tower___08.22.31__IMG_1001.HEIC";
    QTest::newRow("A2") << pe + "IMG_1001.HEIC" << "2016-08-16_08.22.31" << 1 << false << false << "" << 3 << "A2"
                        << "2016-08-16___001___Paris___08.22.31___Eiffel_Tower__IMG_1001.HEIC";
    QTest::newRow("A3") << pe + "IMG_1001.HEIC" << "2016-08-16_08.22.31" << 1 << false << false << "" << 3 << "A3"
                        << "2016-08-16___Paris___001___Eiffel_Tower___08.22.31__IMG_1001.HEIC";
    QTest::newRow("live still") << pe + "IMG_1002.HEIC" << "2016-08-16_08.30.05" << 2 << false << true << "" << 3
                                << "A1" << "2016-08-16___002___Paris___Eiffel_Tower___08.30.05___LIVE__IMG_1002.HEIC";
    QTest::newRow("live video A1") << pe + "IMG_1002.MOV" << "2016-08-16_08.30.05" << 2 << false << true << "000003"
                                   << 3 << "A1"
                                   << "2016-08-16___002___Paris___Eiffel_Tower___08.30.05___000003___LIVE__IMG_1002.MOV";
    // The markers stay attached to the time, so under A2 the moment comes after LIVE and not
    // between the time and its markers.
    QTest::newRow("live video A2") << pe + "IMG_1002.MOV" << "2016-08-16_08.30.05" << 2 << false << true << "000003"
                                   << 3 << "A2"
                                   << "2016-08-16___002___Paris___08.30.05___000003___LIVE___Eiffel_Tower__IMG_1002.MOV";
    QTest::newRow("pano A1") << pe + "IMG_1003.JPG" << "2016-08-16_09.05.10" << 3 << true << false << "" << 3 << "A1"
                             << "2016-08-16___003___Paris___Eiffel_Tower___09.05.10___PANO__IMG_1003.JPG";
    QTest::newRow("pano A3") << pe + "IMG_1003.JPG" << "2016-08-16_09.05.10" << 3 << true << false << "" << 3 << "A3"
                             << "2016-08-16___Paris___003___Eiffel_Tower___09.05.10___PANO__IMG_1003.JPG";
    // The token for VID_20160816_101500 is VID_20160816: the second group of digits is dropped.
    // The folder's "01_" stays, because a two-digit event index is not a date prefix.
    QTest::newRow("video event folder A1")
        << "/photos/01_Paris/VID_20160816_101500.mp4" << "2016-08-16_10.15.00" << 4 << false << false << "000125" << 3
        << "A1" << "2016-08-16___004___01_Paris___10.15.00___000125__VID_20160816.mp4";
    QTest::newRow("video event folder A3")
        << "/photos/01_Paris/VID_20160816_101500.mp4" << "2016-08-16_10.15.00" << 4 << false << false << "000125" << 3
        << "A3" << "2016-08-16___01_Paris___004___10.15.00___000125__VID_20160816.mp4";
    // A folder-dated record has no time part, so no marker can appear either.
    QTest::newRow("folder date A1") << "/photos/20160816___Paris/scan 0001.jpg" << "2016-08-16" << 100 << true << true
                                    << "000003" << 3 << "A1" << "2016-08-16___100___Paris__scan-0001.jpg";
    // "scan 0001" matches no camera pattern, so the whole stem is cleaned and becomes scan-0001.
    // The folder loses its eight-digit date and the separator after it, which leaves Paris as the
    // label.
    QTest::newRow("folder date A3") << "/photos/20160816___Paris/scan 0001.jpg" << "2016-08-16" << 100 << false
                                    << false << "" << 3 << "A3" << "2016-08-16___Paris___100__scan-0001.jpg";
    QTest::newRow("width 2") << "/photos/DCIM/DSC_0042.NEF" << "2016-08-16_08.22.31" << 12 << false << false << ""
                             << 2 << "A1" << "2016-08-16___12___DCIM___08.22.31__DSC_0042.NEF";
    // The width is a minimum: index 1000 at width 3 is written in full, since cutting it would
    // make it collide with another index.
    QTest::newRow("index wider than width") << "/photos/Paris/IMG_1001.HEIC" << "2016-08-16_08.22.31" << 1000
                                            << false << false << "" << 3 << "A1"
                                            << "2016-08-16___1000___Paris___08.22.31__IMG_1001.HEIC";
    QTest::newRow("already named: stable")
        << "/photos/Paris/2016-08-16___001___Paris___08.22.31__IMG_1001.HEIC" << "2016-08-16_08.22.31" << 1 << false
        << false << "" << 3 << "A1" << "2016-08-16___001___Paris___08.22.31__IMG_1001.HEIC";
    QTest::newRow("no camera pattern, first run") << "/photos/Paris/holiday.jpg" << "2016-08-16_08.22.31" << 1
                                                  << false << false << "" << 3 << "A1"
                                                  << "2016-08-16___001___Paris___08.22.31__holiday.jpg";
    // A second run over the program's own names plans the same names again.
    QTest::newRow("no camera pattern, second run")
        << "/photos/Paris/2016-08-16___001___Paris___08.22.31__holiday.jpg" << "2016-08-16_08.22.31" << 1 << false
        << false << "" << 3 << "A1" << "2016-08-16___001___Paris___08.22.31__holiday.jpg";
    // The label R2D2 begins like a camera name of the R kind. Searching the whole file name would
    // find R2 before IMG_1001, so the token has to be read from behind the name's own body.
    QTest::newRow("token-like label, second run")
        << "/photos/R2D2/2016-08-16___001___R2D2___08.22.31__IMG_1001.HEIC" << "2016-08-16_08.22.31" << 1 << false
        << false << "" << 3 << "A1" << "2016-08-16___001___R2D2___08.22.31__IMG_1001.HEIC";
    QTest::newRow("A2 live video, second run")
        << pe + "2016-08-16___002___Paris___08.30.05___000003___LIVE___Eiffel_Tower__IMG_1002.MOV"
        << "2016-08-16_08.30.05" << 2 << false << true << "000003" << 3 << "A2"
        << "2016-08-16___002___Paris___08.30.05___000003___LIVE___Eiffel_Tower__IMG_1002.MOV";
    QTest::newRow("folder date, second run")
        << "/photos/20160816___Paris/2016-08-16___Paris___100__scan-0001.jpg" << "2016-08-16" << 100 << false
        << false << "" << 3 << "A3" << "2016-08-16___Paris___100__scan-0001.jpg";
    // The token is _DSC0166. Joined with "__" it produces three underscores, the same text as the
    // separator between labels, and a second run still has to keep the token's own underscore.
    QTest::newRow("camera number with a leading underscore, second run")
        << "/photos/20160818___R2D2/2016-08-18___002___R2D2___00.51.20___DSC0166.JPG" << "2016-08-18_00.51.20" << 2
        << false << false << "" << 3 << "A1" << "2016-08-18___002___R2D2___00.51.20___DSC0166.JPG";
    QTest::newRow("renumbered: new index, same token")
        << "/photos/Paris/2016-08-16___001___Paris___08.22.31__holiday.jpg" << "2016-08-16_08.22.31" << 2 << false
        << false << "" << 3 << "A1" << "2016-08-16___002___Paris___08.22.31__holiday.jpg";
    QTest::newRow("folder renamed since: new label, same token")
        << "/photos/Lyon/2016-08-16___001___Paris___08.22.31__holiday.jpg" << "2016-08-16_08.22.31" << 1 << false
        << false << "" << 3 << "A1" << "2016-08-16___001___Lyon___08.22.31__holiday.jpg";
    // Just the token survives from the old name. Index, width and order are written afresh, so 001
    // becomes 1 and moves behind Paris.
    QTest::newRow("other template over an own name")
        << "/photos/Paris/2016-08-16___001___Paris___08.22.31__holiday.jpg" << "2016-08-16_08.22.31" << 1 << false
        << false << "" << 1 << "A3" << "2016-08-16___Paris___1___08.22.31__holiday.jpg";
    // Without its __DUP1 this file already has the name planned for it, so the counter stays and
    // the copy is not renamed on each run. In the next row the index changes from 1 to 3, the
    // planned name differs, and the counter is dropped.
    QTest::newRow("conflict copy of its planned name is kept")
        << "/photos/Paris/2016-08-16___001___Paris___08.22.31__holiday__DUP1.jpg" << "2016-08-16_08.22.31" << 1
        << false << false << "" << 3 << "A1" << "2016-08-16___001___Paris___08.22.31__holiday__DUP1.jpg";
    QTest::newRow("conflict copy planned elsewhere drops its counter")
        << "/photos/Paris/2016-08-16___001___Paris___08.22.31__holiday__DUP1.jpg"
        << "2016-08-16_08.22.31" << 3 << false << false << "" << 3 << "A1"
        << "2016-08-16___003___Paris___08.22.31__holiday.jpg";
    // A folder that is nothing but a date leaves no label. The location part then goes together
    // with its separator, so 001 is followed directly by the time.
    QTest::newRow("folder cleaning to nothing drops the labels")
        << "/photos/20160816/IMG_1.JPG" << "2016-08-16_08.22.31" << 1 << false << false << "" << 3 << "A1"
        << "2016-08-16___001___08.22.31__IMG_1.JPG";
}

void TestRules::new_filename()
{
    QFETCH(QString, path);
    QFETCH(QString, date_time);
    QFETCH(int, index);
    QFETCH(bool, pano);
    QFETCH(bool, live);
    QFETCH(QString, duration);
    QFETCH(int, digits);
    QFETCH(QString, tpl);
    QFETCH(QString, expected);
    // value() throws for an id that parse_name_template does not know, so the tpl column must hold
    // a valid template id.
    QCOMPARE(naming::build_new_filename(
                 path, date_time, index, pano, live, duration, digits, parse_name_template(tpl).value()),
        expected);
}

// A leading run of eight digits is cut off as a date, together with the underscores after it. What
// is left is split at "___": the first piece is the location, the second the moment, and further
// pieces are ignored. Both labels are cleaned like other name parts.
void TestRules::folder_labels_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("moment");

    QTest::newRow("plain") << "Paris" << "Paris" << "";
    QTest::newRow("event index") << "01_Paris" << "01_Paris" << "";
    QTest::newRow("two labels") << "Paris___Eiffel_Tower" << "Paris" << "Eiffel_Tower";
    QTest::newRow("event index, two labels") << "01_Paris___Eiffel_Tower" << "01_Paris" << "Eiffel_Tower";
    QTest::newRow("date, one underscore") << "20160816_Paris" << "Paris" << "";
    QTest::newRow("date, three underscores") << "20160816___Paris___Eiffel_Tower" << "Paris" << "Eiffel_Tower";
    QTest::newRow("date, two underscores") << "20160816__Paris" << "Paris" << "";
    QTest::newRow("date, no separator") << "20160816Paris" << "Paris" << "";
    QTest::newRow("date only") << "20160816" << "" << "";
    QTest::newRow("third label ignored") << "Paris___Eiffel_Tower___Night" << "Paris" << "Eiffel_Tower";
    QTest::newRow("space") << "New York" << "New-York" << "";
    // The accented letter is removed, not replaced by its plain form, so "São" becomes "So" and
    // not "Sao".
    QTest::newRow("accent removed") << "São Paulo" << "So-Paulo" << "";
    QTest::newRow("CJK labels") << "北京___长城" << "北京" << "长城";
    QTest::newRow("dashed date is not a prefix") << "2016-08-16 Trip" << "2016-08-16-Trip" << "";
    QTest::newRow("camera folder") << "DCIM" << "DCIM" << "";
    // Digits of other scripts count as digits here, so eight Devanagari digits form a date prefix
    // as well.
    QTest::newRow("date prefix in Devanagari digits") << "२०१६०८१६_Paris" << "Paris" << "";
    // Exactly eight digits are cut, even when more follow: 20160816 goes and "12_x" remains as the
    // label.
    QTest::newRow("nine digits keep the ninth") << "2016081612_x" << "12_x" << "";
}

void TestRules::folder_labels()
{
    QFETCH(QString, folder);
    QFETCH(QString, location);
    QFETCH(QString, moment);
    const auto [got_location, got_moment] = naming::parse_folder_location_activity(folder);
    QCOMPARE(got_location, location);
    QCOMPARE(got_moment, moment);
    // parse_city_name and fallback_manual_date_event have to give the same location as the full
    // parser for each of these folders. A change to the prefix or label rules must reach all
    // three.
    QCOMPARE(naming::parse_city_name(folder), location);
    QCOMPARE(naming::fallback_manual_date_event(folder), location);
}

// The optional is spelled out in each row because Qt Test checks a value's type against its column
// when the row is filled; a bare string would not match this column.
void TestRules::sanitize_data()
{
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("brackets") << std::optional<QString>(QStringLiteral("My Photo (1)")) << "My-Photo-1";
    QTest::newRow("accent") << std::optional<QString>(QStringLiteral("Café au lait")) << "Caf-au-lait";
    QTest::newRow("space") << std::optional<QString>(QStringLiteral("Eiffel Tower")) << "Eiffel-Tower";
    QTest::newRow("absent") << std::optional<QString>() << "";
    // A space turns into a dash but a tab simply disappears. Runs such as "__" and "--" are not
    // shortened, so a cleaned token can itself contain the token separator.
    QTest::newRow("tab is removed, runs kept") << std::optional<QString>(QStringLiteral("a\tb__c--d")) << "ab__c--d";
    QTest::newRow("CJK kept, kana removed") << std::optional<QString>(QStringLiteral("东京タワー")) << "东京";
}

void TestRules::sanitize()
{
    QFETCH(std::optional<QString>, text);
    QFETCH(QString, expected);
    QCOMPARE(naming::sanitize_name_part(text), expected);
}

// Three outcomes are covered here. A foreign name gives its camera-like piece if it has one, and
// otherwise its whole cleaned stem. A name in the program's own format gives the part behind its
// body, less any __DUP counter. The numbered rows each show one shape of camera name.
void TestRules::original_token_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("token");

    QTest::newRow("1 IMG_ letter") << "IMG_E1001.JPG" << "IMG_E1001";
    QTest::newRow("1 VID_ two letters") << "VID_AB12.mp4" << "VID_AB12";
    QTest::newRow("2 no underscore") << "VID20200101.mp4" << "VID20200101";
    QTest::newRow("2 IMG_digits") << "IMG_1001.HEIC" << "IMG_1001";
    // The second group of digits is cut after six, so 123456789 becomes 123456, while a suffix set
    // off by an underscore, as in the next row, is kept.
    QTest::newRow("3 PXL long tail") << "PXL_20230405_123456789.jpg" << "PXL_20230405_123456";
    QTest::newRow("3 PXL suffix") << "PXL_20230405_123456_7.jpg" << "PXL_20230405_123456_7";
    QTest::newRow("4 MVIMG") << "MVIMG_20190101_120000.jpg" << "MVIMG_20190101";
    QTest::newRow("5 DJI") << "DJI_0001.JPG" << "DJI_0001";
    QTest::newRow("6 GOPR") << "GOPR0001.MP4" << "GOPR0001";
    QTest::newRow("7 DSCF") << "DSCF0001.JPG" << "DSCF0001";
    QTest::newRow("8 DSCN") << "DSCN0001.JPG" << "DSCN0001";
    QTest::newRow("9 underscore DSC") << "_DSC0001.ARW" << "_DSC0001";
    QTest::newRow("10 DSC_") << "DSC_0001.NEF" << "DSC_0001";
    QTest::newRow("11 IMAG") << "IMAG0001.jpg" << "IMAG0001";
    QTest::newRow("12 P") << "P1000123.JPG" << "P1000123";
    QTest::newRow("13 C") << "C0001.MP4" << "C0001";
    QTest::newRow("14 R") << "R0010001.JPG" << "R0010001";
    QTest::newRow("15 DSC word") << "DSCX.JPG" << "DSCX";
    QTest::newRow("Arabic-Indic digits") << "IMG_١٢٣٤.jpg" << "IMG_١٢٣٤";
    QTest::newRow("full-width digits") << "DSC_１２３.jpg" << "DSC_１２３";
    // Camera patterns are case-sensitive. This name comes through as a cleaned stem, which here
    // happens to be the same text.
    QTest::newRow("lower case is no camera name") << "img_0001.jpg" << "img_0001";
    QTest::newRow("no pattern: cleaned stem") << "My Trip (2).jpg" << "My-Trip-2";
    QTest::newRow("old style name: tail after the token separator") << "20160816___Paris___082231__holiday.jpg"
                                                                    << "holiday";
    QTest::newRow("conflict copy keeps its camera name") << "2016-08-16___001___Paris___08.22.31__IMG_1001__DUP1.HEIC"
                                                         << "IMG_1001";
    // Three underscores do not count as the token separator. With no "__" tail to take, the
    // cleaned stem is returned whole.
    QTest::newRow("old style name without token separator") << "20160816___Paris___holiday.jpg"
                                                            << "20160816___Paris___holiday";
    // Names this program wrote give back their own original part, never a nested name or a label.
    QTest::newRow("own name without camera pattern") << "1996-11-04___001___jpg___14.55.52__FujiFilm-DS-7-2.jpg"
                                                     << "FujiFilm-DS-7-2";
    // The conflict counter is taken off first; otherwise DUP1, being the last piece after "__",
    // could pass for the token.
    QTest::newRow("own conflict copy without camera pattern")
        << "2016-08-16___001___Paris___08.22.31__holiday__DUP1.jpg" << "holiday";
    QTest::newRow("own name in a token-like folder") << "2020-01-01___001___R2_Trip___08.22.31__IMG_1001.HEIC"
                                                     << "IMG_1001";
    QTest::newRow("own name, old style, token-like label") << "20200101___R2_Trip___082231__holiday.jpg"
                                                           << "holiday";
    QTest::newRow("own name, moment last (A2)") << "2016-08-16___002___Paris___08.30.05___LIVE___R2D2__IMG_1002.HEIC"
                                                << "IMG_1002";
    QTest::newRow("own name, folder-dated") << "2016-08-16___100___R2__scan-0001.jpg" << "scan-0001";
    // A camera number that begins with "_" keeps it: the part is what follows the body and its "__".
    QTest::newRow("own name, leading underscore, A1") << "2016-08-18___002___R2D2___00.51.20___DSC0166.JPG"
                                                      << "_DSC0166";
    // The labels hold camera-like pieces and the token starts with an underscore. The name has to
    // be read part by part up to the moment, after which "__" is the separator and _DSC0166 the
    // rest.
    QTest::newRow("own name, leading underscore, A2 with moment")
        << "2016-08-18___002___R2D2___00.51.20___C3PO___DSC0166.JPG" << "_DSC0166";
    QTest::newRow("own name, leading underscore, A3") << "2016-08-18___R2D2___002___C3PO___00.51.20___DSC0166.JPG"
                                                      << "_DSC0166";
    QTest::newRow("own name, leading underscore, no labels") << "2016-08-18___002___00.51.20___DSC0166.JPG"
                                                             << "_DSC0166";
    QTest::newRow("own name, leading underscore, live video markers")
        << "2016-08-18___002___R2D2___00.51.20___000003___LIVE___DSC0166.MOV" << "_DSC0166";
    QTest::newRow("own name, leading underscore, panorama conflict copy")
        << "2016-08-18___002___R2D2___00.51.20___PANO___DSC0166__DUP2.JPG" << "_DSC0166";
    // Without a time part there is no fixed mark at which the body ends, so the labels and the
    // index have to show where the token begins.
    QTest::newRow("own name, leading underscore, folder-dated A1")
        << "2016-08-18___100___R2D2___C3PO___DSC0166.JPG" << "_DSC0166";
    QTest::newRow("own name, leading underscore, folder-dated A3")
        << "2016-08-18___R2D2___100___DSC0166__DUP1.JPG" << "_DSC0166";
    QTest::newRow("own name, leading underscore, folder-dated, no labels") << "2016-08-18___100___DSC0166.JPG"
                                                                          << "_DSC0166";
    // The durations in these tests have at least six digits. The four digits of 0042 are therefore
    // no marker, and "___0042" is read as "__" followed by the token _0042.
    QTest::newRow("own name, digits after the time are no duration")
        << "2016-08-18___002___R2D2___00.51.20___0042.JPG" << "_0042";
    // The cut is made at the first "__" behind the moment. Cutting at the last one would return
    // "b" and lose part of the token on a second run.
    QTest::newRow("own name, A2 moment before a cleaned stem with a double underscore")
        << "2016-08-16___001___Paris___08.22.31___Eiffel_Tower__a__b.jpg" << "a__b";
    // Four underscores are the separator "___" followed by a label that starts with "_", not a
    // token separator with something after it.
    QTest::newRow("own name, label that begins with an underscore")
        << "2016-08-16___001___Paris____Night___08.22.31__IMG_1001.jpg" << "IMG_1001";
    // The raw text "P(1)" is no camera name, but cleaning turns it into P1. The search therefore
    // has to see the stem before cleaning, and the token is the whole Trip-P1.
    QTest::newRow("cleaning joins a camera-like piece") << "Trip P(1).jpg" << "Trip-P1";
    // Second run of the row above: the written part now contains P1 in plain sight. Picking that
    // out would shorten Trip-P1 to P1, so an already clean part is taken whole.
    QTest::newRow("own name, cleaned stem holding a camera-like piece")
        << "2016-08-16___001___Paris___08.22.31__Trip-P1.jpg" << "Trip-P1";
    QTest::newRow("own name, Unicode digits") << "2016-08-16___001___Paris___08.22.31__IMG_١٢٣٤.jpg" << "IMG_١٢٣٤";
    // The part holds a space, which cleaning would have turned into a dash, so it is not as the
    // program wrote it. The camera name in it is used and "copy" is dropped.
    QTest::newRow("own name, hand-edited part") << "2016-08-16___001___Paris___08.22.31__IMG_1001 copy.HEIC"
                                                << "IMG_1001";
    QTest::newRow("stem cleaning to nothing") << "사진.jpg" << "";
    // Nothing follows the "__", so the token is empty. Searching the rest of the name instead
    // would bring labels or the date into it.
    QTest::newRow("own name whose token cleaned to nothing") << "2016-08-16___001___Paris___08.22.31__.jpg" << "";
    // The name starts with a dashed date but has no "___" after it, so it does not count as an own
    // name. The ordinary search runs and finds R2.
    QTest::newRow("dashed date without separator: whole name searched") << "2016-08-16 R2 holiday.jpg" << "R2";
    QTest::newRow("empty stem") << ".jpg" << "jpg";
}

void TestRules::original_token()
{
    QFETCH(QString, name);
    QFETCH(QString, token);
    // The stem passed in comes from split_ext on the same name, so both arguments describe one
    // file.
    QCOMPARE(naming::extract_original_token(name, naming::split_ext(name).first), token);
}

// The width pads with zeros and does not truncate, and a width below one acts like one. The LL
// suffixes give the values the exact type of the long long column, which Qt Test checks.
void TestRules::daily_index_data()
{
    QTest::addColumn<long long>("index");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("expected");
    QTest::newRow("padded") << 7LL << 3 << "007";
    QTest::newRow("wider number never cut") << 1000LL << 3 << "1000";
    QTest::newRow("width below one") << 5LL << 0 << "5";
    QTest::newRow("width five") << 42LL << 5 << "00042";
}

void TestRules::daily_index()
{
    QFETCH(long long, index);
    QFETCH(int, digits);
    QFETCH(QString, expected);
    QCOMPARE(naming::format_daily_index(index, digits), expected);
}

// Blanks around an id and its letter case are ignored. An unknown, empty or absent id ends up as
// A1 through the default applied in the test, not through the parser.
void TestRules::template_ids_data()
{
    QTest::addColumn<std::optional<QString>>("id");
    QTest::addColumn<QString>("expected");
    QTest::newRow("lower case with blanks") << std::optional<QString>(QStringLiteral("  a2 ")) << "A2";
    QTest::newRow("A3") << std::optional<QString>(QStringLiteral("A3")) << "A3";
    QTest::newRow("unknown") << std::optional<QString>(QStringLiteral("B7")) << "A1";
    QTest::newRow("empty") << std::optional<QString>(QString()) << "A1";
    QTest::newRow("absent") << std::optional<QString>() << "A1";
}

void TestRules::template_ids()
{
    QFETCH(std::optional<QString>, id);
    QFETCH(QString, expected);
    // An id the settings file holds is read with the default for anything unknown.
    QCOMPARE(name_template_text(parse_name_template(id.value_or(QString())).value_or(DEFAULT_NAME_TEMPLATE)),
        expected);
    QCOMPARE(naming::get_allowed_template_ids(), QStringList({ "A1", "A2", "A3" }));
    // Parsing gives nothing for an unknown id; every template prints as it parses.
    const std::optional<NameTemplate> parsed = id ? parse_name_template(*id) : std::nullopt;
    // A row counts as parsable when its trimmed id equals the expected text in any letter case. "
    // a2 " matches A2 and has a value, while B7 falls back to A1, does not match, and must have
    // none.
    QCOMPARE(parsed.has_value(), id && id->trimmed().compare(expected, Qt::CaseInsensitive) == 0);
    for (NameTemplate name_template : all_name_templates())
        QCOMPARE(parse_name_template(name_template_text(name_template)), std::optional(name_template));
}

// The result is hours, minutes and seconds run together, each padded to two digits or more. Text
// that does not look like a duration gives an empty result without an error, while text that looks
// like seconds but cannot be converted gives an error as well.
void TestRules::video_duration_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("has_error");
    QTest::newRow("H:MM:SS short") << "0:00:03" << "000003" << false;
    QTest::newRow("H:MM:SS") << "1:02:03" << "010203" << false;
    QTest::newRow("M:SS") << "2:05" << "000205" << false;
    // Minutes given in M:SS form are not carried into hours: 125:00 becomes 00, 125 and 00, which
    // is seven digits.
    QTest::newRow("long minutes") << "125:00" << "0012500" << false;
    QTest::newRow("seconds rounded down") << "12.34 s" << "000012" << false;
    // Halves round to the even second, so 12.5 gives 12 and 13.5 in the next row gives 14. Plain
    // rounding up would give 13 here.
    QTest::newRow("half to even, down") << "12.5 s" << "000012" << false;
    QTest::newRow("half to even, up") << "13.5 s" << "000014" << false;
    QTest::newRow("below half a second") << "0.4 s" << "000000" << false;
    // Bare seconds are split into units: 3725 is 1 hour (3600), 2 minutes (120) and 5 seconds,
    // hence 010205.
    QTest::newRow("bare seconds") << "3725" << "010205" << false;
    QTest::newRow("hundred hours") << "100:00:00" << "1000000" << false;
    QTest::newRow("not a duration") << "n/a" << "" << false;
    QTest::newRow("dash") << "-" << "" << false;
    QTest::newRow("empty") << "" << "" << false;
    QTest::newRow("two dots") << "1.2.3 s" << "" << true;
}

void TestRules::video_duration()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(bool, has_error);
    const auto [duration, error] = naming::parse_video_duration_str(text);
    QCOMPARE(duration, expected);
    QCOMPARE(error.has_value(), has_error);
    if (error)
        QCOMPARE(*error, QStringLiteral("it is not a number of seconds"));
}

void TestRules::video_duration_out_of_range()
{
    // A crafted Duration tag: the file gets no duration and a warning, never a garbled name.
    const QString huge = QStringLiteral(" ") + QString(77, u'9');
    // A value of 77 nines fits no built-in integer type, so it has to be refused before or during
    // conversion rather than wrap around.
    const auto [duration, error] = naming::parse_video_duration_str(huge);
    QCOMPARE(duration, QString());
    QCOMPARE(error, std::optional(QStringLiteral("it is longer than any video")));
    // This number is below the signed 64-bit maximum of about 9.22e18, so it converts without
    // overflow and still has to be refused as too long.
    QCOMPARE(naming::parse_video_duration_str(QStringLiteral("8999999999999999999 s")).first, QString());
    // Hours and minutes in colon form have their own path to overflow: twenty digits exceed 64
    // bits here and in the next check.
    QCOMPARE(naming::parse_video_duration_str(QString(20, u'2') + QStringLiteral(":00:00")).first, QString());
    QCOMPARE(naming::parse_video_duration_str(QString(20, u'7') + QStringLiteral(":30")).first, QString());
    // A large but possible value still passes: 99 * 3600 + 59 * 60 + 59 = 359999.
    QCOMPARE(naming::parse_video_duration_str(QStringLiteral("359999")).first, QStringLiteral("995959"));
}

// Either a keyword in a text field or a width more than 2.5 times the height makes a panorama, and
// the .mov row shows that a keyword does not count on a video. Unusable sizes give false and no
// error.
void TestRules::panorama_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<bool>("expected");

    QTest::newRow("keyword any case") << ".jpg" << "Keywords" << "Summer, Panorama" << "" << "" << true;
    QTest::newRow("PANO in description") << ".HEIC" << "ImageDescription" << "PANO" << "" << "" << true;
    QTest::newRow("Chinese keyword") << ".png" << "UserComment" << "全景照片" << "" << "" << true;
    QTest::newRow("keyword on a video") << ".mov" << "Keywords" << "panorama" << "" << "" << false;
    // The limit itself is excluded: 5000 / 2000 is exactly 2.5 and fails, while 5001 / 2000 =
    // 2.5005 in the next row passes.
    QTest::newRow("ratio exactly 2.5") << ".jpg" << "" << "" << "5000" << "2000" << false;
    QTest::newRow("ratio above 2.5") << ".jpeg" << "" << "" << "5001" << "2000" << true;
    // The ratio is width over height, not long side over short side, so 2000 / 6000 stays far
    // below the limit.
    QTest::newRow("tall image") << ".jpg" << "" << "" << "2000" << "6000" << false;
    QTest::newRow("dash size") << ".jpg" << "" << "" << "-" << "2000" << false;
    // Read as a decimal number this width would give 2.50075 and pass, so the row shows that sizes
    // must be whole numbers.
    QTest::newRow("unparsable size") << ".jpg" << "" << "" << "5001.5" << "2000" << false;
    QTest::newRow("zero height") << ".jpg" << "" << "" << "5001" << "0" << false;
    QTest::newRow("missing size") << ".jpg" << "" << "" << "<missing>" << "<missing>" << false;
}

void TestRules::panorama()
{
    QFETCH(QString, suffix);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(bool, expected);
    QHash<QString, QString> metadata;
    if (!field.isEmpty())
        metadata.insert(field, value);
    // "<missing>" leaves the key out of the map, whereas an empty width in a row is stored as an
    // empty string. Both cases have to be tolerated.
    if (width != QLatin1String("<missing>"))
        metadata.insert(QStringLiteral("ImageWidth"), width);
    if (height != QLatin1String("<missing>"))
        metadata.insert(QStringLiteral("ImageHeight"), height);
    QCOMPARE(naming::detect_panorama(metadata, suffix), expected);
}

// The platform is an argument, so both sets of rules can be checked on any system. Windows results
// are lower case with backslashes; the others keep the case and treat a backslash as an ordinary
// character.
void TestRules::norm_path_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("windows");
    QTest::addColumn<QString>("other");

    QTest::newRow("case and separators") << "C:/Photos/IMG_1.JPG" << "c:\\photos\\img_1.jpg" << "C:/Photos/IMG_1.JPG";
    QTest::newRow("backslashes") << "C:\\Photos\\IMG_1.JPG" << "c:\\photos\\img_1.jpg" << "C:\\Photos\\IMG_1.JPG";
    // The path is worked out from its text alone: "such/.." cancels out although neither folder
    // exists on disk.
    QTest::newRow("dot dot of a missing folder") << "/no/such/../x//./y.jpg" << "\\no\\x\\y.jpg" << "/no/x/y.jpg";
    QTest::newRow("dot dot above root") << "/../a" << "\\a" << "/a";
    // A leading ".." in a relative path has nothing before it to cancel, so it stays; above the
    // root, as in the row before, it is dropped.
    QTest::newRow("relative dot dot kept") << "../a/./b" << "..\\a\\b" << "../a/b";
    QTest::newRow("two leading slashes kept") << "//server/share/x" << "\\\\server\\share\\x" << "//server/share/x";
    QTest::newRow("empty") << "" << "." << ".";
    QTest::newRow("trailing separator") << "/a/b/" << "\\a\\b" << "/a/b";
}

void TestRules::norm_path()
{
    QFETCH(QString, path);
    QFETCH(QString, windows);
    QFETCH(QString, other);
    QCOMPARE(naming::norm_path(path, OsPlatform::Windows), windows);
    QCOMPARE(naming::norm_path(path, OsPlatform::Other), other);
    QCOMPARE(naming::norm_path(path, OsPlatform::MacOS), other);
}

void TestRules::norm_path_of_posix_paths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("normal");

    QTest::newRow("normal path") << "/photos/Trip 2023/IMG_1.jpg" << "/photos/Trip 2023/IMG_1.jpg";
    QTest::newRow("relative name") << "a" << "a";
    QTest::newRow("root") << "/" << "/";
    QTest::newRow("two slashes alone") << "//" << "//";
    // Exactly two leading slashes are kept, but three or more collapse to one, as POSIX allows.
    QTest::newRow("three leading slashes") << "///a/b" << "/a/b";
    QTest::newRow("trailing dot") << "/a/." << "/a";
    QTest::newRow("trailing dot dot") << "/a/b/.." << "/a";
    QTest::newRow("relative, trailing separator") << "a/b/" << "a/b";
    // Dots matter when they make up a whole component. "..b", "c." and ".d" are ordinary names and
    // stay.
    QTest::newRow("dots inside names") << "/a/..b/c./.d" << "/a/..b/c./.d";
}

// Every record and plan step holds a normalised path: one that is normal already is given back
// sharing the record's text, not as a copy.
void TestRules::norm_path_of_posix_paths()
{
    QFETCH(QString, path);
    QFETCH(QString, normal);
    const QString result = naming::norm_path(path, OsPlatform::Other);
    QCOMPARE(result, normal);
    // Sharing is expected exactly when normalising changes nothing. Rebuilding an already normal
    // path would pass the comparison above but fail here.
    QCOMPARE(result.isSharedWith(path), path == normal);
}

// The start is the next multiple of 100 above the highest real index, provided it fits the width;
// otherwise it is simply the next number. With no real units it is 1. At width 3, index 250 gives
// 300.
void TestRules::fallback_start_index_data()
{
    QTest::addColumn<long long>("max_real");
    QTest::addColumn<int>("digits");
    QTest::addColumn<long long>("start");
    QTest::newRow("no real units") << 0LL << 3 << 1LL;
    QTest::newRow("1") << 1LL << 3 << 100LL;
    QTest::newRow("99") << 99LL << 3 << 100LL;
    QTest::newRow("100") << 100LL << 3 << 200LL;
    QTest::newRow("250") << 250LL << 3 << 300LL;
    QTest::newRow("899") << 899LL << 3 << 900LL;
    // The next hundred would be 1000, which needs four digits, so the index continues at 901. At
    // width 2 even 100 does not fit, and 5 is followed by 6.
    QTest::newRow("900 has no room") << 900LL << 3 << 901LL;
    QTest::newRow("width 2") << 5LL << 2 << 6LL;
    QTest::newRow("width 1") << 5LL << 1 << 6LL;
    QTest::newRow("width 4") << 5LL << 4 << 100LL;
    QTest::newRow("width 5") << 120LL << 5 << 200LL;
    QTest::newRow("negative counts as none") << -3LL << 3 << 1LL;
}

void TestRules::fallback_start_index()
{
    QFETCH(long long, max_real);
    QFETCH(int, digits);
    QFETCH(long long, start);
    QCOMPARE(naming::compute_fallback_start_index(max_real, digits), start);
}

// Counters are tried from 1 upwards, and the first name that is neither on disk nor reserved wins.
// Any policy other than unique_suffix resolves nothing.
void TestRules::conflict_candidates_data()
{
    QTest::addColumn<QStringList>("on_disk");
    QTest::addColumn<QStringList>("reserved");
    QTest::addColumn<QString>("policy");
    QTest::addColumn<QString>("expected"); // empty: nothing resolved

    const QString base = QStringLiteral("2016-08-16___001___Paris___08.22.31__IMG_1001");
    QTest::newRow("first counter free") << QStringList{base + ".HEIC"} << QStringList{} << "unique_suffix"
                                        << base + "__DUP1.HEIC";
    QTest::newRow("first counter on disk") << QStringList{base + ".HEIC", base + "__DUP1.HEIC"} << QStringList{}
                                           << "unique_suffix" << base + "__DUP2.HEIC";
    // __DUP1 is not on disk but is already promised to another file, so it counts as taken. The
    // policy text is given with blanks and capitals to show that neither matters.
    QTest::newRow("reserved though absent") << QStringList{base + ".HEIC"} << QStringList{base + "__DUP1.HEIC"}
                                            << " Unique_Suffix " << base + "__DUP2.HEIC";
    // Each counter is checked against both sources: 1 is reserved, 2 is on disk, so 3 is used. The
    // plain name is free here, yet a counter is still added, so the caller has to decide first
    // whether there is a conflict.
    QTest::newRow("reserved and on disk") << QStringList{base + "__DUP2.HEIC"} << QStringList{base + "__DUP1.HEIC"}
                                          << "unique_suffix" << base + "__DUP3.HEIC";
    QTest::newRow("empty policy resolves nothing") << QStringList{base + ".HEIC"} << QStringList{} << "" << "";
    QTest::newRow("other policy resolves nothing") << QStringList{base + ".HEIC"} << QStringList{} << "overwrite" << "";
}

void TestRules::conflict_candidates()
{
    QFETCH(QStringList, on_disk);
    QFETCH(QStringList, reserved);
    QFETCH(QString, policy);
    QFETCH(QString, expected);

    // Real files are needed because the function looks at the disk. The folder is removed when dir
    // goes out of scope, so rows do not see each other's files.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString &name : on_disk)
        write_file(dir.filePath(name));
    // Reserved names go in as normalised full paths, not as bare file names.
    QSet<QString> reserved_norms;
    for (const QString &name : reserved)
        reserved_norms.insert(naming::norm_path(dir.filePath(name)));

    const auto result = naming::resolve_conflict_dst(
        dir.filePath(QStringLiteral("2016-08-16___001___Paris___08.22.31__IMG_1001.HEIC")), reserved_norms,
        policy);
    if (expected.isEmpty()) {
        QVERIFY(!result.has_value());
    } else {
        QVERIFY(result.has_value());
        // The result is a full path in the wanted folder with its letter case kept, not the
        // normalised form used for the reserved set.
        QCOMPARE(*result, dir.filePath(expected));
    }
    QCOMPARE(list_names(dir.path()).size(), on_disk.size()); // the check never creates anything
}

// The generated .moc file has to be included at the end because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_GUILESS_MAIN(TestRules)
#include "test_rules.moc"
