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
    roleOf: (name) => `Role of ${name}`,
    roleOther: 'other file',
    roleImage: 'disk image',
    bytes: (n) => `${n.toLocaleString('en')} bytes`,
    takenAs: (name) => `taken as ${name}`,
    savedAs: (name) => `saved as ${name}`,
    factsJoin: ', ',
    writable: 'can be changed in place',
    noInPlace: 'This browser cannot write into a file on your disk: a disk image comes back as a changed ' +
               'copy to download, which you save over the original or beside it.',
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
    sameDosName: (names, dos) => `${names.join(' and ')} would ${names.length > 2 ? 'all' : 'both'} be ` +
                                 `${dos} for DOS: give one of them another role, or choose the files again.`,
    imageAndFiles: 'A disk image goes alone: the program works inside it. Choose the image or the ' +
                   'files, or give the others the role "other file".',
    twoImages: 'Only one disk image at a time.',
    tooLarge: (name) => `${name} is too large for a driver: only a disk image may be this large.`,
    badName: (name) => `${name} cannot be given to DOS under this name.`,
    unreadable: (name, why) => `${name} cannot be read (${why}). Choose it again.`,
    unreadableImage: (name, why) => `${name} could not be read to its end (${why}): nothing was ` +
                                    'written. Choose it again.',
    copyGone: (name) => `${name} changed or went away on your disk since the run, so its changed copy ` +
                        'cannot be made: choose it again and run once more.',
    busyRefused: (names) => `${names.join(', ')}: not taken, a run is going on. Choose it again when ` +
                            'the run is over.',
    badFolder: (folder, wrong) => `The folder ${folder} holds ${wrong}, which DOS cannot be given: name ` +
                                  'the folder in letters DOS has, or leave it empty.',
    runFailed: (why, line) => `The run failed (${why}: ${line}).`,
    notOpened: (why) => `The file was not opened (${why}).`,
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
    renamedNote: (bytes, date, name) => ` (${bytes} bytes, ${date}; the program's "${name}", saved under a ` +
                                        'name a browser keeps)',
    zipNote: ' (every file above, with its DOS date and time)',
    offered: (count) => `${count} ${count === 1 ? 'file is' : 'files are'} offered below, and BAUDLIFT.ZIP ` +
                        'with all of them.',
    copyOffered: (name) => `The changed copy of ${name} is offered below.`,
  },
  ja: {
    title: 'BAUDLIFT：COMM.DRV を 38400 bps に',
    language: '言語',
    lead: 'PC-98 版 MS-Windows 3.x の通信ドライバ COMM.DRV にパッチを当てて 38400 bps で通信できるように' +
          'し、また元に戻します。処理はこのページの中だけで行い、ファイルをどこにも送りません。',
    drop: 'COMM.DRV をここにドロップしてください（COMM_ORG.DRV や BAUDLIFT.DRV があれば一緒に）。' +
          'エミュレータのディスクイメージをそのままドロップしてもかまいません。',
    choose: 'ファイルを選ぶ…',
    openInPlace: 'ディスクイメージを開いて直接書き換える…',
    role: '役割',
    roleOf: (name) => `${name} の役割`,
    roleOther: 'その他のファイル',
    roleImage: 'ディスクイメージ',
    bytes: (n) => `${n.toLocaleString('ja')} バイト`,
    takenAs: (name) => `${name} として扱う`,
    savedAs: (name) => `${name} として保存`,
    factsJoin: '、',
    writable: '直接書き換え可能',
    noInPlace: 'このブラウザはディスク上のファイルに直接書き込めません。ディスクイメージは変更後のコピーを' +
               'ダウンロードできるようにしますので、元のファイルに上書きするか、別の名前で保存してください。',
    option: 'オプション',
    optP: 'パッチを当てる。元のドライバは COMM_ORG.DRV として残る',
    optN: 'パッチを当てたドライバを BAUDLIFT.DRV に書き出す。ファイル名の入れ替えはしない',
    optB: 'パッチを外す。パッチ済みのドライバは BAUDLIFT.DRV として残る',
    optR: 'パッチを外したドライバを COMM_ORG.DRV に書き出す。ファイル名の入れ替えはしない',
    optO: '/B と同じ。バージョン 1.08 以前の BAUDLIFT でパッチを当てたドライバ用',
    optHelp: 'ヘルプを表示する',
    optC: 'サイズで判別できるドライバでも、パッチを当てる位置を探す',
    optF: '/P か /N と一緒に指定する。FAX モデム用（2400 bps を 19200 bps にする）',
    machine: '機種',
    machine5: '5 MHz 系（機種バイト 24h）',
    machine8: '8 MHz 系（機種バイト A4h）',
    inImage: 'イメージの中',
    partition: '区画',
    partitionNote: '（0 のときは COMM.DRV のある区画）',
    folder: 'ディレクトリ',
    folderNote: '（空欄のときは COMM.DRV のあるディレクトリ）',
    run: 'BAUDLIFT を実行',
    screen: 'PC-98 の画面',
    results: '結果',
    sameDosName: (names, dos) => `${names.join(names.length > 2 ? '、' : ' と ')} は、DOS では` +
                                 `${names.length > 2 ? 'すべて' : 'どちらも'} ${dos} になります。どれかの役割を` +
                                 '変えるか、ファイルを選び直してください。',
    imageAndFiles: 'ディスクイメージはほかのファイルと一緒には扱えません（プログラムはイメージの中で動きます）。' +
                   'イメージかファイルのどちらかを選び直すか、ほかのファイルの役割を「その他のファイル」にして' +
                   'ください。',
    twoImages: 'ディスクイメージは一度に一つしか扱えません。',
    tooLarge: (name) => `${name} はドライバとしては大きすぎます。この大きさのファイルはディスクイメージとしてだけ` +
                        '扱えます。',
    badName: (name) => `${name} は、この名前のままでは DOS に渡せません。`,
    unreadable: (name, why) => `${name} を読めません（${why}）。もう一度選んでください。`,
    unreadableImage: (name, why) => `${name} を最後まで読めませんでした（${why}）。何も書き込んでいません。` +
                                    'もう一度選んでください。',
    copyGone: (name) => `実行後にディスク上の ${name} が変更されたか、なくなったため、変更後のコピーを作れ` +
                        'ません。もう一度選んで、実行し直してください。',
    busyRefused: (names) => `${names.join('、')} は受け付けませんでした（実行中です）。実行が終わってから、` +
                            'もう一度選んでください。',
    badFolder: (folder, wrong) => `ディレクトリ ${folder} には DOS に渡せない文字「${wrong}」があります。` +
                                  'DOS で使える文字で指定するか、空欄にしてください。',
    runFailed: (why, line) => `実行できませんでした（${why}：${line}）。`,
    notOpened: (why) => `ファイルを開けませんでした（${why}）。`,
    waiting: '何かキーを押してください（プログラムがキー入力を待っています）。',
    running: '実行中…',
    exitCode: (code) => `終了コード ${code}`,
    imageRefused: (line, code) => `このイメージは扱えません：${line}（終了コード ${code}）`,
    confirm: (name, bytes, places) => `プログラムは ${name} の ${places} か所、合わせて` +
                                      `${bytes.toLocaleString('ja')} バイトを変更しました。` +
                                      'ディスク上のファイルに書き込みますか？',
    confirmWrite: (name) => `${name} に書き込む`,
    confirmCopy: '書き込まずに、変更後のコピーをダウンロードする',
    wrote: (name, bytes, places) => `${name} の ${places} か所に、合わせて ${bytes.toLocaleString('ja')} ` +
                                    'バイトを書き込みました。ほかの部分は元のままです。',
    notWritten: (name, why) => `${name} に書き込めませんでした（${why}）。変更後のコピーを下からダウンロードできます。`,
    unchanged: (name) => `${name} は変更されていません。`,
    wholeImage: (bytes, places) => `（${bytes.toLocaleString('ja')} バイト。元のファイルに変更した ${places} か所を` +
                                   '反映した、イメージ全体）',
    fileNote: (bytes, date) => `（${bytes} バイト、${date}）`,
    renamedNote: (bytes, date, name) => `（${bytes} バイト、${date}。プログラムが書き出した名前は「${name}」で、` +
                                        'ブラウザが変えない名前にして保存）',
    zipNote: '（上のファイルすべて。DOS の日付・時刻つき）',
    offered: (count) => `${count} 個のファイルと、それを全部まとめた BAUDLIFT.ZIP を下からダウンロードできます。`,
    copyOffered: (name) => `変更後の ${name} のコピーを下からダウンロードできます。`,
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
