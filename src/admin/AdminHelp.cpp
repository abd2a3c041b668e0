/*
 * Gives the help of the command-line tool as fixed Traditional Chinese texts, built afresh at each
 * call and with no state behind them. AdminTool::runCommand looks a command up with forCommand
 * before it parses anything, so a name without a text here is refused as unknown whatever
 * AdminTool could do with it. The overview is printed when no command, or an unknown one, was
 * given, and when help is asked for in general. The options described here and the option lists
 * AdminTool passes to its parser are kept in step by hand only.
 */
#include "admin/AdminHelp.h"

#include "cases/ClassroomSize.h"

using namespace Qt::Literals::StringLiterals;

// The same nine names, in the same order, as the list inside overview() and the branches of
// forCommand(). Nothing derives one from another, so a new command has to be entered in all three.
QStringList AdminHelp::commands()
{
    return {u"import-access"_s, u"import-assets"_s, u"export-assets"_s, u"backup"_s, u"check"_s,
            u"history"_s,       u"restore-case"_s,  u"report"_s,        u"server"_s};
}

QString AdminHelp::overview()
{
    // Adjacent literals join into one before the _s suffix applies, and the u of the first piece
    // makes the whole text UTF-16. The closing line promises the exit statuses 0, 1 and 2 to
    // scripts, which binds the values AdminTool returns as Success, Failure and Usage.
    return u"用法：classroom-assets-admin 命令 [選項] [引數]\n"
           "\n"
           "管理 classroom-assets 的資料庫（資料夾裡的 lsm.mdb）。\n"
           "\n"
           "命令：\n"
           "  import-access FILE          把 Access 資料庫（.mdb 或 .accdb）的六個資料表轉入新的資料庫\n"
           "  import-assets KIND FILE     從 CSV 檔加入一種設備的資產（KIND：host、monitor、printer）\n"
           "  export-assets FILE          把資產清單照表格的順序寫成 CSV 檔\n"
           "  backup FILE                 在程式執行中也可以安全地備份資料庫\n"
           "  check [FILE]                檢查資料庫是否完整、是否符合檔案的規定\n"
           "  history [選項]              列出已結案（修復或刪除）的維修記錄，或寫成 CSV 檔\n"
           "  restore-case ID             把誤刪的維修記錄從維修歷史放回維修資料表\n"
           "  report FILE                 把教室的狀態報告（座位圖、未結案和這段期間結案的記錄）寫成 PDF 檔\n"
           "  server 子命令               PostgreSQL 伺服器上的教室：init、status、push、pull\n"
           "\n"
           "每個命令都有 --help，例如：classroom-assets-admin import-assets --help\n"
           "結束狀態：0 成功；1 失敗（或檢查發現問題）；2 命令列寫錯。\n"_s;
}

// Compares the whole name, case included, so "Backup" has no help and is therefore no command. The
// result serves AdminTool twice: as the test that a command exists and as the text for --help and
// for usage errors.
std::optional<QString> AdminHelp::forCommand(const QString& command)
{
    // Both switches take no value, so AdminTool has to list them as flags and not as value
    // options; written as --force=1 they are refused.
    if (command == u"import-access"_s)
        return u"用法：classroom-assets-admin import-access [--force] [--lossy] FILE\n"
               "\n"
               "用 libmdb 讀取 Access 97 到 2003 的資料庫 FILE（Jet 3 或 Jet "
               "4），把六個資料表的記錄依原來的\n"
               "順序寫成新的 SQLite 資料庫，放到資料夾的 lsm.mdb。FILE 只會被讀取，不會被更改。\n"
               "Access 2007 以後的 .accdb 也一樣可以轉入；設有密碼或加密的檔案不會讀取。\n"
               "\n"
               "  --force   已經有資料庫時取代它；舊的檔案會先保留為 lsm.mdb.backup-日期-時間\n"
               "  --lossy   文字裡有無法轉換的字元時照樣轉入（以替代字元代替，並列出位置）；\n"
               "            沒有這個選項時，會列出每一個位置，什麼都不轉入\n"
               "\n"
               "FILE 就是資料夾裡的 lsm.mdb 時，原檔保留為 lsm.mdb.access。請先關閉 classroom-assets。\n"_s;
    if (command == u"import-assets"_s)
        return u"用法：classroom-assets-admin import-assets [--dry-run] [--encoding E] [--delimiter D] KIND "
               u"FILE\n"
               "\n"
               "把 CSV 檔 FILE 的資產加到一種設備的資產資料表（KIND：host 電腦主機、monitor 螢幕、printer "
               "印表機）。\n"
               "第一行是標題列，用資產清單的標題：組別、資產名稱、資產編號、規格、價格、購買日期、數量、使用"
               "年限\n"
               "（順序不限，可以只有其中幾欄）。整個檔案先檢查過：只要有一列不對，就列出每一列錯誤的行號和原"
               "因，\n"
               "什麼都不寫入。\n"
               "\n"
               "  --dry-run       只檢查，不寫入\n"
               "  --encoding E    utf-8 或 big5（預設：有 BOM 或是有效的 UTF-8 就當 UTF-8，否則當 Big5）\n"
               "  --delimiter D   , 或 ;（預設：看標題列用哪一個）\n"_s;
    if (command == u"export-assets"_s)
        return u"用法：classroom-assets-admin export-assets [--force] FILE\n"
               "\n"
               "把資產清單寫成 CSV 檔 FILE：一行標題，資產的順序和表格一樣（電腦主機、螢幕、印表機輪流），\n"
               "每一格的文字和表格顯示的一樣。檔案是有 BOM 的 UTF-8、CRLF 換行，試算表可以正確顯示中文。\n"
               "\n"
               "  --force   FILE 已經存在時覆蓋它\n"_s;
    if (command == u"backup"_s)
        return u"用法：classroom-assets-admin backup [--force] FILE\n"
               "\n"
               "把資料庫備份到 FILE。用 SQLite 自己的 VACUUM INTO 複製，所以 classroom-assets "
               "執行中也能備份，\n"
               "備份一定是某一次儲存完成後的樣子。備份會先通過完整性檢查才放到 FILE。\n"
               "教室在伺服器上（資料夾裡有 server.conf）時，備份就是 server pull FILE 寫的 SQLite 檔。\n"
               "\n"
               "  --force   FILE 已經存在時覆蓋它\n"_s;
    // The one command described without options: AdminTool parses it with two empty lists, so
    // anything that begins with a dash, apart from --help, -h, -- and a lone dash, is an error.
    if (command == u"check"_s)
        return u"用法：classroom-assets-admin check [FILE]\n"
               "\n"
               "檢查資料庫（沒有指定 FILE 時是資料夾裡的 lsm.mdb）：SQLite "
               "的完整性檢查、六個資料表和維修資料表的\n"
               "七個欄位，以及其他工具存進去、不合規定的值。只讀取檔案。\n"
               "沒有指定 FILE 而資料夾裡有 server.conf "
               "時，檢查伺服器上的教室：程式開啟時檢查的資料表、欄位和\n"
               "儲存順序，以及同樣那些不合規定的值（SQLite 的完整性檢查只對檔案）。\n"
               "結束狀態：0 可以使用（可能有需要注意的地方）；1 發現問題。\n"_s;
    // Built from three strings because one line carries numbers. The call to arg() binds tighter
    // than +, so it sees the middle piece alone, and the limits shown come from the same
    // ClassroomSize constants that AdminTool::history checks --group against.
    if (command == u"history"_s)
        return u"用法：classroom-assets-admin history [--kind KIND] [--group N] [--since 日期] [--until "
               u"日期]\n"
               "                                     [--csv FILE [--force]]\n"
               "\n"
               "列出維修歷史：每一筆修復後結案或刪除的維修記錄，照結案的先後。第一欄 ID 是 restore-case "
               "要的編號。\n"
               "只讀取資料庫，classroom-assets 執行中也可以用。\n"
               "\n"
               "  --kind KIND     只列一種設備：host 電腦主機、monitor 螢幕、printer 印表機\n"_s +
               u"  --group N       只列組別編號 N（1 到 %1，印表機 1 到 %2）\n"_s.arg(
                   QString::number(ClassroomSize::seatCount), QString::number(ClassroomSize::printerCount)) +
               u"  --since 日期    只列這一天（YYYY-MM-DD）以後結案的\n"
               "  --until 日期    只列這一天（YYYY-MM-DD）以前結案的\n"
               "  --csv FILE      寫成 CSV 檔 FILE（有 BOM 的 UTF-8、CRLF 換行），不在畫面上列出\n"
               "  --force         FILE 已經存在時覆蓋它\n"_s;
    if (command == u"restore-case"_s)
        return u"用法：classroom-assets-admin restore-case [--force] ID\n"
               "\n"
               "把誤刪的維修記錄放回它的維修資料表（放在最後，和新增的記錄一樣），並從維修歷史移除那一筆；\n"
               "全部在一個交易裡完成。ID 是 history 列出的第一欄。修復後結案的記錄不能放回。\n"
               "請先關閉 classroom-assets。\n"
               "\n"
               "  --force   同一組已經有未結案的維修記錄時，照樣放回\n"_s;
    // The defaults told here for --since and --until are applied in AdminTool::report, not by the
    // parser, so a change there needs a change of these lines.
    if (command == u"report"_s)
        return u"用法：classroom-assets-admin report [--since 日期] [--until 日期] [--force] FILE\n"
               "\n"
               "把電腦教室設備狀態報告寫成 A4 的 PDF 檔 FILE：第一頁（橫向）是座位圖、圖例和設備數量，\n"
               "接著（直向）是每一筆未結案的維修記錄，和這段期間結案的維修記錄與各種設備的合計。\n"
               "座位圖的狀態和程式開始時一樣，從維修資料表重新讀取。字型嵌入 PDF，在哪台電腦上看都一樣。\n"
               "只讀取資料庫，classroom-assets 執行中也可以用；不需要螢幕（沒有顯示器時用 offscreen）。\n"
               "\n"
               "  --since 日期    列出這一天（YYYY-MM-DD）以後結案的（預設：--until 之前 30 天內）\n"
               "  --until 日期    列出這一天（YYYY-MM-DD）以前結案的（預設：今天）\n"
               "  --force         FILE 已經存在時覆蓋它\n"_s;
    // One text covers the four subcommands, since the parser accepts --role, --user and --force
    // for each of them and AdminTool::server sorts out afterwards which belongs where. The
    // %APPDATA% in it stays as written because this text never goes through arg().
    if (command == u"server"_s)
        return u"用法：classroom-assets-admin server init [--role 角色] [--user 使用者]\n"
               "      classroom-assets-admin server status\n"
               "      classroom-assets-admin server push [--role 角色] [--user 使用者]\n"
               "      classroom-assets-admin server pull [--force] FILE\n"
               "\n"
               "資料夾裡有連線設定檔 server.conf 時，程式和這個工具的每個命令都改用它指定的 PostgreSQL "
               "伺服器上\n"
               "的資料庫（一個教室一個資料庫）。密碼不寫在 server.conf，而是放在 PostgreSQL 的密碼檔\n"
               "（Linux 是 ~/.pgpass，Windows 是 %APPDATA%\\postgresql\\pgpass.conf）。\n"
               "\n"
               "  init     在空的資料庫建立教室的七個資料表，並給程式的角色（預設：資料庫名稱_program，\n"
               "           沒有時會建立，不能登入；老師的帳號加入這個角色）只有讀寫這七個資料表的權限\n"
               "    --role 角色      程式用的角色\n"
               "    --user 使用者    以這個使用者（資料庫的擁有者）連線，不用 server.conf 的 user\n"
               "  status   說明連線到哪裡、用的是不是加密連線，以及每個資料表有幾筆記錄\n"
               "  push     把資料夾裡的 lsm.mdb 整個搬到空的伺服器資料庫（一個交易，順序和每個值都保留，\n"
               "           搬完讀回來逐格核對，有一格不同或伺服器存不下就什麼都不留）；程式的角色和 init "
               "一樣\n"
               "    --role 角色      程式用的角色\n"
               "    --user 使用者    以這個使用者（資料庫的擁有者）連線，不用 server.conf 的 user\n"
               "  pull     把伺服器上的教室（同一時刻的樣子）寫成新的 SQLite 檔 FILE，逐格核對後才放好，\n"
               "           本程式可以直接開啟\n"
               "    --force          FILE 已經存在時覆蓋它\n"
               "\n"
               "詳見 docs/server.md。\n"_s;
    // Also the answer for "help", "--help" and "-h", which runCommand deals with before it asks
    // here.
    return std::nullopt;
}
