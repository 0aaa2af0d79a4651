// The page's own words in English and Japanese: the controls, the status
// lines and the notes beside the results. The program's transcript is the
// program's and is never translated.

const kTexts = {
  en: {
    title: 'BAUDLIFT: COMM.DRV at 38400 bps',
    language: 'Language',
    lead: 'Patches the PC-98 MS-Windows 3.x serial driver COMM.DRV for 38400 bps, and undoes the ' +
          'patch, here in the page: nothing is sent anywhere.',
    drop: 'Drop COMM.DRV here (with COMM_ORG.DRV or BAUDLIFT.DRV beside it, if you have them), or ' +
          'the emulator\'s whole disk image.',
    choose: 'Choose files…',
    openInPlace: 'Open a disk image to change in place…',
    role: 'Role',
    roleOther: 'other file',
    roleImage: 'disk image',
    bytes: (n) => `${n.toLocaleString('en')} bytes`,
    takenAs: (name) => `taken as ${name}`,
    writable: 'can be changed in place',
    option: 'Option',
    optP: 'patch; the driver as found stays as COMM_ORG.DRV',
    optN: 'patch into BAUDLIFT.DRV, nothing renamed',
    optB: 'undo the patch; the patched driver stays as BAUDLIFT.DRV',
    optR: 'undo the patch into COMM_ORG.DRV, nothing renamed',
    optO: 'as /B, for drivers patched by versions up to 1.08',
    optHelp: 'the help',
    optC: 'search for the patch sites even in a driver of known size',
    optF: 'with /P or /N: the fax variant (2400 bps raised to 19200 bps)',
    machine: 'Machine',
    machine5: '5 MHz series (machine byte 24h)',
    machine8: '8 MHz series (machine byte A4h)',
    inImage: 'In the image',
    partition: 'Partition',
    partitionNote: '(0: the one holding COMM.DRV)',
    folder: 'Folder',
    folderNote: '(empty: the one holding COMM.DRV)',
    run: 'Run BAUDLIFT',
    screen: 'The PC-98 screen',
    results: 'Results',
    sameDosName: (names, dos) => `${names.join(' and ')} would all be ${dos} for DOS: give one of ` +
                                 'them another role, or choose the files again.',
    imageAndFiles: 'A disk image goes alone: the program works inside it. Choose the image or the ' +
                   'files, or give the others the role "other file".',
    twoImages: 'Only one disk image at a time.',
    tooLarge: (name) => `${name} is too large for a driver: only a disk image may be this large.`,
    badName: (name) => `${name} cannot be given to DOS under this name.`,
    unreadable: (name, why) => `${name} cannot be read (${why}). Choose it again.`,
    unreadableImage: (name, why) => `${name} could not be read to its end (${why}): nothing was ` +
                                    'written. Choose it again.',
    waiting: 'Press any key (the program waits for it).',
    running: 'Running…',
    exitCode: (code) => `Exit code ${code}`,
    imageRefused: (line, code) => `The image cannot be worked on: ${line} (exit code ${code})`,
    confirm: (name, bytes, places) => `The program changed ${bytes.toLocaleString('en')} bytes in ` +
                                      `${places} ${places === 1 ? 'place' : 'places'} of ${name}. ` +
                                      'Write them into the file on your disk?',
    confirmWrite: (name) => `Write into ${name}`,
    confirmCopy: 'Download a changed copy instead',
    wrote: (name, bytes, places) => `Wrote ${bytes.toLocaleString('en')} bytes in ${places} ` +
                                    `${places === 1 ? 'place' : 'places'} into ${name}; the rest of ` +
                                    'the file is as it was.',
    notWritten: (name, why) => `${name} was not written (${why}): the changed copy is offered below.`,
    unchanged: (name) => `${name} was not changed.`,
    wholeImage: (bytes, places) => ` (${bytes.toLocaleString('en')} bytes: the whole image, your file ` +
                                   `with the ${places} changed ${places === 1 ? 'place' : 'places'})`,
    fileNote: (bytes, date) => ` (${bytes} bytes, ${date})`,
    zipNote: ' (every file above, with its DOS date and time)',
  },
  ja: {
    title: 'BAUDLIFT: COMM.DRV を 38400 bps に',
    language: '言語',
    lead: 'PC-98 版 MS-Windows 3.x のシリアルドライバ COMM.DRV を 38400 bps 対応に書き換え、また元に' +
          '戻します。このページの中で動き、何もどこへも送りません。',
    drop: 'COMM.DRV をここにドロップしてください（COMM_ORG.DRV や BAUDLIFT.DRV があれば一緒に）。' +
          'エミュレータのディスクイメージ全体でもかまいません。',
    choose: 'ファイルを選ぶ…',
    openInPlace: 'ディスクイメージを開いてその場で書き換える…',
    role: '役割',
    roleOther: 'その他のファイル',
    roleImage: 'ディスクイメージ',
    bytes: (n) => `${n.toLocaleString('ja')} バイト`,
    takenAs: (name) => `${name} として扱います`,
    writable: 'その場で書き換え可能',
    option: 'オプション',
    optP: 'パッチを当てる。元のドライバは COMM_ORG.DRV として残す',
    optN: 'BAUDLIFT.DRV にパッチを当てる。名前は変えない',
    optB: 'パッチを外す。パッチ済みのドライバは BAUDLIFT.DRV として残す',
    optR: 'COMM_ORG.DRV にパッチを外す。名前は変えない',
    optO: '/B と同じ。バージョン 1.08 までで当てたパッチ用',
    optHelp: 'ヘルプ',
    optC: '大きさが既知のドライバでもパッチ箇所を探す',
    optF: '/P か /N と一緒に：FAX 版（2400 bps を 19200 bps に）',
    machine: '機種',
    machine5: '5 MHz 系（機種バイト 24h）',
    machine8: '8 MHz 系（機種バイト A4h）',
    inImage: 'イメージの中',
    partition: '区画',
    partitionNote: '（0：COMM.DRV のある区画）',
    folder: 'フォルダ',
    folderNote: '（空欄：COMM.DRV のあるフォルダ）',
    run: 'BAUDLIFT を実行',
    screen: 'PC-98 の画面',
    results: '結果',
    sameDosName: (names, dos) => `${names.join(' と ')} は DOS ではどれも ${dos} になります。` +
                                 'どれかの役割を変えるか、ファイルを選び直してください。',
    imageAndFiles: 'ディスクイメージは単独で扱います（プログラムはイメージの中で動きます）。イメージか' +
                   'ファイルのどちらかを選ぶか、ほかのファイルの役割を「その他のファイル」にしてください。',
    twoImages: 'ディスクイメージは一度に一つだけです。',
    tooLarge: (name) => `${name} はドライバとしては大きすぎます。これほど大きいのはディスクイメージだけです。`,
    badName: (name) => `${name} はこの名前では DOS に渡せません。`,
    unreadable: (name, why) => `${name} を読めません（${why}）。もう一度選んでください。`,
    unreadableImage: (name, why) => `${name} を最後まで読めませんでした（${why}）。何も書き込んでいません。` +
                                    'もう一度選んでください。',
    waiting: '何かキーを押してください（プログラムがキーを待っています）。',
    running: '実行中…',
    exitCode: (code) => `終了コード ${code}`,
    imageRefused: (line, code) => `このイメージは扱えません: ${line}（終了コード ${code}）`,
    confirm: (name, bytes, places) => `プログラムは ${name} の ${places} か所、` +
                                      `${bytes.toLocaleString('ja')} バイトを変更しました。` +
                                      'ディスク上のファイルに書き込みますか？',
    confirmWrite: (name) => `${name} に書き込む`,
    confirmCopy: '書き込まずに変更したコピーをダウンロードする',
    wrote: (name, bytes, places) => `${name} に ${places} か所、${bytes.toLocaleString('ja')} ` +
                                    'バイトを書き込みました。ほかの部分はそのままです。',
    notWritten: (name, why) => `${name} に書き込めませんでした（${why}）。変更したコピーを下に用意しました。`,
    unchanged: (name) => `${name} は変更されていません。`,
    wholeImage: (bytes, places) => `（${bytes.toLocaleString('ja')} バイト：イメージ全体。元のファイルに` +
                                   `変更した ${places} か所を加えたもの）`,
    fileNote: (bytes, date) => `（${bytes} バイト、${date}）`,
    zipNote: '（上のファイルすべて。DOS の日付と時刻つき）',
  },
};

export const kLanguages = Object.keys(kTexts);

// The browser's first language the page speaks, else English.
export function browserLanguage() {
  for (const tag of navigator.languages ?? [navigator.language]) {
    const language = String(tag).toLowerCase().split('-')[0];
    if (language in kTexts) return language;
  }
  return 'en';
}

let current = 'en';

export function setLanguage(language) {
  current = language in kTexts ? language : 'en';
  document.documentElement.lang = current;
  document.title = kTexts[current].title;
  for (const element of document.querySelectorAll('[data-text]')) {
    element.textContent = kTexts[current][element.dataset.text];
  }
  for (const element of document.querySelectorAll('[data-label]')) {
    element.setAttribute('aria-label', kTexts[current][element.dataset.label]);
  }
}

export function language() {
  return current;
}

export function t(key, ...values) {
  const text = kTexts[current][key];
  return typeof text === 'function' ? text(...values) : text;
}
