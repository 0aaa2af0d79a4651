/*
 * Turns a line number and a language setting into a text. A table of English and Japanese pairs is
 * indexed by HostLine, and one file-local variable decides which half of a pair HostText returns.
 * A caller first settles the language, from an override or from what the system says of the user,
 * then stores it with ChooseHostLanguage. That has to come before StartHost, whose usage, version
 * and refusal lines are looked up as soon as the options are read. Many entries are fragments,
 * which callers join to names, numbers and other entries.
 */
#include "platform/host/host_texts.h"

namespace platform {

// The pairs stand in the order of HostLine and nothing ties a pair to its enumerator, so a new
// line must be put at the same place in both: kGivenTwice has the value 4 and so takes the fifth
// pair. A pair left out at the end would still compile, with two null pointers. Leading colons and
// blanks and closing newlines belong to the text, because callers join it as it stands; both
// languages must keep them alike. StartHost builds the kOneAtATime line in 256 bytes, and a kana
// or kanji takes three bytes in UTF-8.
const HostLineText kHostLines[static_cast<int>(HostLine::kCount)] = {
    // kHelp
    {"Usage: baudlift [--in FOLDER] [--image FILE [--partition N]] /{P|N|B|R|O|?} [/C] [/F]\n"
     "       baudlift DISK-IMAGE | FOLDER | DRIVER-FILE\n"
     "       baudlift --help | --version\n"
     "\n"
     "Patches the MS-Windows 3.x serial driver COMM.DRV of NEC PC-98 machines so\n"
     "that it accepts 38400 bps, and undoes the patch.\n"
     "\n"
     "Host options (before the DOS options):\n"
     "  --in FOLDER     work in FOLDER instead of the current directory; with\n"
     "                  --image, the folder inside the image (\\WINDOWS\\SYSTEM)\n"
     "  --image FILE    work on the FAT volume inside the disk image FILE\n"
     "  --partition N   with --image: take partition N of the disk\n"
     "                  (also --in=FOLDER, --image=FILE, --partition=N)\n"
     "  --help          show this text\n"
     "  --version       show the version\n"
     "\n"
     "DOS options:\n"
     "  /P  patch; the patched driver becomes COMM.DRV, the driver as found\n"
     "      stays as COMM_ORG.DRV\n"
     "  /N  patch into BAUDLIFT.DRV; nothing is renamed\n"
     "  /B  undo the patch; the restored driver becomes COMM.DRV, the patched\n"
     "      one stays as BAUDLIFT.DRV\n"
     "  /R  undo the patch into COMM_ORG.DRV; nothing is renamed\n"
     "  /O  as /B, for drivers patched by versions up to 1.08\n"
     "  /?  the two help pages of the DOS program\n"
     "  /C  search for the patch sites even in a driver of known size\n"
     "  /F  with /P or /N: the fax variant (2400 bps raised to 19200 bps)\n"
     "\n"
     "One disk image, folder or driver file alone (as when it is dropped onto\n"
     "the program): shows what is there and asks which of /P, /N, /B, /R to run.\n"
     "BAUDLIFT_LANG=en or ja chooses the language of these lines.\n",
     "使い方: baudlift [--in フォルダ] [--image ファイル [--partition N]]\n"
     "                 /{P|N|B|R|O|?} [/C] [/F]\n"
     "        baudlift ディスクイメージ | フォルダ | ドライバのファイル\n"
     "        baudlift --help | --version\n"
     "\n"
     "NEC PC-98 シリーズ用 MS-Windows 3.x の通信ドライバ COMM.DRV にパッチを\n"
     "当てて、38400 bps で通信できるようにします。パッチを外すこともできます。\n"
     "\n"
     "ホストのオプション（DOS のオプションより前に指定する）:\n"
     "  --in フォルダ      カレントディレクトリではなく、このフォルダで処理する。\n"
     "                     --image と一緒のときは、イメージの中のフォルダ\n"
     "                     （\\WINDOWS\\SYSTEM など）\n"
     "  --image ファイル   このディスクイメージの中の FAT ボリュームで処理する\n"
     "  --partition N      --image と一緒に指定する。ディスクの N 番目の区画を使う\n"
     "                     （--in=フォルダ、--image=ファイル、--partition=N\n"
     "                     とも書ける）\n"
     "  --help             この説明を表示する\n"
     "  --version          バージョンを表示する\n"
     "\n"
     "DOS のオプション:\n"
     "  /P  パッチを当てる。パッチ済みのドライバが COMM.DRV になり、元の\n"
     "      ドライバは COMM_ORG.DRV として残る\n"
     "  /N  パッチを当てたドライバを BAUDLIFT.DRV に書き出す。ファイル名の\n"
     "      入れ替えはしない\n"
     "  /B  パッチを外す。元に戻したドライバが COMM.DRV になり、パッチ済みの\n"
     "      ドライバは BAUDLIFT.DRV として残る\n"
     "  /R  パッチを外したドライバを COMM_ORG.DRV に書き出す。ファイル名の\n"
     "      入れ替えはしない\n"
     "  /O  /B と同じ。バージョン 1.08 以前でパッチを当てたドライバ用\n"
     "  /?  DOS 版のヘルプ（2 画面）を表示する\n"
     "  /C  サイズで判別できるドライバでも、パッチを当てる位置を探す\n"
     "  /F  /P か /N と一緒に指定する。FAX モデム用（2400 bps を 19200 bps\n"
     "      にする）\n"
     "\n"
     "ディスクイメージ、フォルダ、ドライバのファイルを一つだけ指定すると（プロ\n"
     "グラムにドラッグ＆ドロップしたときと同じ）、見つかったものを表示して、\n"
     "/P、/N、/B、/R のどれを実行するかをたずねます。\n"
     "BAUDLIFT_LANG=en または ja で、これらの表示の言語を選べます。\n"},
    // kVersion
    {"baudlift 1.11\n"
     "Copyright (c) the BAUDLIFT authors. MIT licence: see LICENSE.\n",
     "baudlift 1.11\n"
     "Copyright (c) the BAUDLIFT authors. MIT ライセンス（LICENSE を参照）\n"},
    {": unknown option", ": このオプションはありません"},
    {": takes no value", ": 値は付けられません"},
    {": given twice", ": 2 回指定されています"},
    {": needs a value", ": 値を指定してください"},
    {": needs a number from 1 to 255", ": 1 から 255 までの数を指定してください"},
    {": needs --image", ": --image と一緒に指定してください"},
    {": cannot enter the folder: ", ": フォルダに移動できません: "},
    {": cannot open it: ", ": 開けません: "},
    {": not a file", ": ファイルではありません"},
    {": in use by another program", ": ほかのプログラムが使用中です"},
    {": in use by another run of baudlift", ": ほかの baudlift が使用中です"},
    {": cannot be locked against other runs of baudlift; worked on without the lock: ",
     ": ほかの baudlift が同時に使わないようにロックできません。ロックなしで処理します: "},
    {"the system's error: ", "システムのエラー: "},
    {" is left incomplete", " は書き込みが途中のまま残っています"},
    {"one disk image, folder or driver at a time",
     "ディスクイメージ、フォルダ、ドライバは一度に一つずつ指定してください"},
    {"baudlift works on:\n", "baudlift の処理対象:\n"},
    {"  disk image  ", "  イメージ    "},
    {", partition ", "、区画 "},
    {"  folder      ", "  フォルダ    "},
    {"  COMM.DRV    ", "  COMM.DRV    "},
    {" bytes, ", " バイト、"},
    {"not found\n", "見つかりません\n"},
    {"too large for a COMM.DRV\n", "COMM.DRV としては大きすぎます\n"},
    {"compressed: EXPAND it first\n", "圧縮されています。先に EXPAND で展開してください\n"},
    {"not patched: P or N patches it\n", "未パッチです。P か N でパッチを当てます\n"},
    {"patched by BAUDLIFT: B or R undoes it\n", "BAUDLIFT でパッチ済み。B か R で外します\n"},
    {"neither as shipped nor patched by BAUDLIFT\n",
     "出荷時とも BAUDLIFT のパッチ済みとも違います\n"},
    // kMenuKeys
    {"\n"
     "  P  patch: the patched driver becomes COMM.DRV, the driver as found\n"
     "     stays as COMM_ORG.DRV\n"
     "  N  patch into BAUDLIFT.DRV; nothing is renamed\n"
     "  B  undo the patch: the restored driver becomes COMM.DRV, the patched\n"
     "     one stays as BAUDLIFT.DRV\n"
     "  R  undo the patch into COMM_ORG.DRV; nothing is renamed\n"
     "  Q  quit, as Esc does\n"
     "\n"
     "Press P, N, B, R or Q: ",
     "\n"
     "  P  パッチを当てる。パッチ済みのドライバが COMM.DRV になり、元の\n"
     "     ドライバは COMM_ORG.DRV として残る\n"
     "  N  パッチを当てたドライバを BAUDLIFT.DRV に書き出す。ファイル名の\n"
     "     入れ替えはしない\n"
     "  B  パッチを外す。元に戻したドライバが COMM.DRV になり、パッチ済みの\n"
     "     ドライバは BAUDLIFT.DRV として残る\n"
     "  R  パッチを外したドライバを COMM_ORG.DRV に書き出す。ファイル名の\n"
     "     入れ替えはしない\n"
     "  Q  何もせずに終了する（Esc キーも同じ）\n"
     "\n"
     "P、N、B、R、Q のどれかのキーを押してください: "},
    // kMenuQuitOnly
    {"\n"
     "  Q  quit, as Esc does\n"
     "\n"
     "Press Q: ",
     "\n"
     "  Q  終了する（Esc キーも同じ）\n"
     "\n"
     "Q キーを押してください: "},
    {"\nPress a key to close this window.", "\nキーを押すとウィンドウを閉じます。"},
};

namespace {

// Read afresh at each HostText call, so a change affects later lookups but not a pointer already
// handed out. It has no lock around it.
HostLanguage chosen = HostLanguage::kEnglish;

// Exact, case-sensitive comparison of two texts, neither of which may be null. Testing `a` for its
// end is enough to stay inside both: a byte of `b` equal to a nonzero byte of `a` is not the end
// of `b` either.
bool Same(const char* a, const char* b) {
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  // Equal here only when both texts ended together. For "jan" against "ja" the loop stops at 'n'
  // against the terminator, which gives false.
  return *a == *b;
}

}  // namespace

// An override counts only as exactly "ja" or "en". With "JA", "ja_JP" or an empty text both
// comparisons fail and `japaneseUser` decides, as it does for nullptr, which must be tested first
// because Same reads through its arguments.
HostLanguage LanguageOf(const char* override, bool japaneseUser) {
  if (override != nullptr && Same(override, "ja")) return HostLanguage::kJapanese;
  if (override != nullptr && Same(override, "en")) return HostLanguage::kEnglish;
  return japaneseUser ? HostLanguage::kJapanese : HostLanguage::kEnglish;
}

bool IsJapaneseLocale(const char* name) {
  // The order of the tests keeps the reads in bounds: null stops at the first, and an empty name
  // fails on its terminator before name[1] is read. Case matters, so "JA_JP" is not matched.
  return name != nullptr && name[0] == 'j' && name[1] == 'a';
}

void ChooseHostLanguage(HostLanguage language) { chosen = language; }

// StartHost reads this to give the image store the same language, so that its messages match the
// lines from this table.
HostLanguage ChosenHostLanguage() { return chosen; }

const char* HostText(HostLine line) {
  // `line` must be a real line: kCount is the table's size, one past its last pair, and no check
  // is made here. The text returned is a literal that lives as long as the program, so callers may
  // keep the pointer and must not free it.
  const HostLineText& text = kHostLines[static_cast<int>(line)];
  return chosen == HostLanguage::kJapanese ? text.japanese : text.english;
}

}  // namespace platform
