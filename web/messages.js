// Every text the page shows, in Russian and in English: one table per
// language with the same keys. An entry is a string, or a function of the
// values it names that gives the string. The report itself is Russian
// whatever the page's language; these are the page's own words around it.

export const Languages = ['ru', 'en'];
export const DefaultLanguage = 'ru';

// A number with its thousands grouped as the language writes them.
export function formatNumber(lang, n) {
  const separator = lang === 'ru' ? '\u00a0' : ',';
  const [whole, fraction] = String(n).split('.');
  const grouped = whole.replace(/\B(?=(\d{3})+(?!\d))/g, separator);
  if (fraction === undefined) return grouped;
  return `${grouped}${lang === 'ru' ? ',' : '.'}${fraction}`;
}

// The form of a noun after the whole number n: forms are [one, few, many]
// in Russian (строка, строки, строк) and [one, other] in English.
export function plural(lang, n, forms) {
  if (lang === 'en') return n === 1 ? forms[0] : forms[1];
  const units = n % 10;
  const tens = n % 100;
  if (units === 1 && tens !== 11) return forms[0];
  if (units >= 2 && units <= 4 && (tens < 12 || tens > 14)) return forms[1];
  return forms[2];
}

// "5 строк", "1 line": the number, grouped, and the noun in its form.
export function count(lang, n, forms) {
  return `${formatNumber(lang, n)}\u00a0${plural(lang, n, forms)}`;
}

// The language to show: the link's (?lang=), else the one chosen before,
// else Russian.
export function chooseLanguage(fromLink, remembered) {
  if (Languages.includes(fromLink)) return fromLink;
  if (Languages.includes(remembered)) return remembered;
  return DefaultLanguage;
}

const ru = (n, forms) => count('ru', n, forms);
const en = (n, forms) => count('en', n, forms);
const Bytes = { ru: ['байт', 'байта', 'байт'], en: ['byte', 'bytes'] };
const Lines = { ru: ['строка', 'строки', 'строк'], en: ['line', 'lines'] };
const Matches = { ru: ['вхождение', 'вхождения', 'вхождений'], en: ['match', 'matches'] };
const Steps = { ru: ['шаг', 'шага', 'шагов'], en: ['step', 'steps'] };
const States = { ru: ['состояние', 'состояния', 'состояний'], en: ['state', 'states'] };

// A size in bytes as a reader takes it in: bytes, KiB, MiB or GiB.
function size(lang, bytes) {
  const units = lang === 'ru' ? ['КиБ', 'МиБ', 'ГиБ'] : ['KiB', 'MiB', 'GiB'];
  if (bytes < 1024) return count(lang, bytes, Bytes[lang]);
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return `${formatNumber(lang, value.toFixed(1))}\u00a0${units[unit]}`;
}

const quoted = (text) => `«${text}»`;

export const Messages = {
  ru: {
    title: 'fsm-explain: поиск образца конечным автоматом',
    licence: 'fsm-explain — свободная программа под лицензией MIT. © 2026 авторы fsm-explain.',
    intro:
      'Как строка ищется в тексте конечным автоматом: программа строит автомат для образца P и объясняет ' +
      'по-русски его таблицу переходов и каждый шаг по тексту T. Страница запускает саму программу, ' +
      'собранную в WebAssembly, рисует автомат по отчёту и проходит трассу шаг за шагом.',
    language: 'Язык:',
    textLabel: 'Текст T',
    patternLabel: 'Образец P',
    run: 'Запустить',
    examples: 'Примеры:',
    loadFile: 'Загрузить input.txt…',
    copyLink: 'Ссылка на поля',
    linkLabel: 'ссылка на эти поля',
    cancel: 'Отменить',
    failureHeading: 'Стандартный поток ошибок',
    exitCode: 'код завершения',
    automatonHeading: 'Автомат',
    zoom: 'Масштаб:',
    zoomIn: 'крупнее',
    zoomOut: 'мельче',
    diagramLabel: 'Диаграмма автомата; прокручивается клавишами со стрелками',
    traceHeading: 'Трасса, шаг за шагом',
    first: 'В начало',
    previous: '◀ Назад',
    play: 'Пуск',
    pause: 'Пауза',
    next: 'Вперёд ▶',
    last: 'В конец',
    nextMatch: 'Следующее вхождение',
    keysNote: 'или клавиши ← →, Home, End',
    reportHeading: 'output.txt',
    download: 'Скачать output.txt',
    reportLabel: 'отчёт программы, output.txt',
    textStripLabel: 'текст T вокруг шага',
    patternCount: (n, limit) => `${formatNumber('ru', n)} / ${ru(limit, Bytes.ru)}`,
    notInCp1251: (character) => `нет в Windows-1251: ${character}`,
    refusal: (field, character, position) =>
      `${field === 'text' ? 'В тексте' : 'В образце'} на позиции ${formatNumber('ru', position)} стоит символ ` +
      `${character}, которого нет в Windows-1251. Программа читает input.txt в Windows-1251; ` +
      'уберите символ или замените его.',
    linkCopied: 'Ссылка на эти поля скопирована.',
    linkBelow: 'Ссылка на эти поля — ниже; скопируйте её оттуда.',
    fileNoLink: (name) =>
      `Результаты — для файла ${name}, который поля показать не могут, а у запуска файла нет ссылки. ` +
      'Ссылка даётся только на текст и образец в полях.',
    sourceFields: 'текст и образец из полей',
    sourceFile: (name, bytes) => `файл ${name} (${size('ru', bytes)})`,
    running: (source, bytes) =>
      `Программа работает: ${source}${bytes === null ? '' : `, input.txt — ${ru(bytes, Bytes.ru)}`}…`,
    progress: (seconds, bytes) => `Идёт уже ${formatNumber('ru', seconds.toFixed(1))} с; отчёт — ${size('ru', bytes)}.`,
    reading: (bytes) => `Страница читает отчёт (${size('ru', bytes)})…`,
    ran: (source, seconds, exitCode, matches) =>
      `Программа завершилась за ${formatNumber('ru', seconds.toFixed(2))} с: ${source}, код завершения ${exitCode}` +
      (matches === null ? '.' : `, ${ru(matches, Matches.ru)}.`),
    cancelled: 'Запуск отменён; результатов нет.',
    runBroken: (detail) => `Запуск не завершился: ${detail}. Результатов нет.`,
    workerFailed: 'страница не смогла выполнить программу (не хватило памяти браузеру или он прервал работу)',
    tooBig: (report, limit) =>
      `Отчёт для этого ввода займёт около ${size('ru', report)}, а страница может показать не больше ${size('ru', limit)}. ` +
      'Для таких текстов запустите консольную программу fsm-explain: она пишет отчёт прямо в файл.',
    tooBigRun: (limit) =>
      `Отчёт для этого ввода превысил то, что может показать страница (${size('ru', limit)}), и запуск остановлен. ` +
      'Для таких текстов запустите консольную программу fsm-explain: она пишет отчёт прямо в файл.',
    reportSize: (bytes, lines) => `${ru(bytes, Bytes.ru)}, ${ru(lines, Lines.ru)}`,
    noMatch: 'Вхождений нет.',
    matchesFrom: (total) => `${ru(total, Matches.ru)}, с позиций:`,
    moreMatches: (n) => ` … и ещё ${formatNumber('ru', n)}.`,
    matchTitle: (step) => `шаг трассы ${formatNumber('ru', step)}`,
    lineCut: (rest) => ` … (ещё ${ru(rest, Bytes.ru)}; вся строка — в output.txt)`,
    stripEmpty: '(пусто)',
    stepBefore: (steps) => `До первого байта автомат в состоянии 0. Всего ${ru(steps, Steps.ru)}.`,
    step: (k, steps, position, byte, state, next) =>
      `Шаг ${formatNumber('ru', k)} из ${formatNumber('ru', steps)}: T[${position}] = '${byte}' переводит автомат ` +
      `из состояния ${state} в состояние f[${state}, '${byte}'] = ${next}.`,
    stepMatch: (m, position) => ` Это допускающее состояние ${m}: образец входит в текст с позиции ${position}.`,
    legend: 'любой другой байт → 0',
    diagramName: (states, m, state) =>
      `Автомат: ${ru(states, States.ru)}, от 0 до ${m}; допускающее — ${m}. Сейчас автомат в состоянии ${state}.`,
    stale: (what) => `Результаты ниже — для прежнего ввода (${what}), а не для того, что сейчас в полях.`,
    staleFields: (text, pattern) => `T = ${quoted(text)}, P = ${quoted(pattern)}`,
    fromFile: (name, bytes, why) =>
      `Результаты — для файла ${name} (${ru(bytes, Bytes.ru)}). Поля его не показывают: ${why}. ` +
      'Запущены ровно байты файла.',
    fileFilled: (name) => `Поля заполнены из файла ${name}.`,
    whyNotTwoLines: 'в файле не две строки, каждая с концом строки CR LF',
    whyByte: (code, line) => `в строке ${line} есть байт 0x${code.toString(16).toUpperCase().padStart(2, '0')}`,
    whyLineEnds: 'концы строк в нём не CR LF',
    utf8Notice: (name) =>
      `Файл ${name} записан в UTF-8 (так его сохраняет, например, Блокнот), а программа читает Windows-1251: ` +
      'русские буквы она прочтёт как другие символы. Результаты ниже — для байтов файла как они есть.',
    convert: 'Перекодировать в Windows-1251 и запустить',
    converted: (name) =>
      `Запущены новые байты: файл ${name}, перекодированный из UTF-8 в Windows-1251. Сам файл не изменён.`,
    cannotConvert: (character) => `Перекодировать нельзя: в файле есть символ ${character}, которого нет в Windows-1251.`,
    warnSub: (field) =>
      field === 'text'
        ? 'В тексте есть Ctrl-Z (байт 26): на нём программа заканчивает чтение файла. T для неё кончается перед ним, ' +
          'а вторую строку она не прочтёт вовсе: P будет пустым, что бы ни стояло в поле образца.'
        : 'В образце есть Ctrl-Z (байт 26): на нём программа заканчивает чтение, всё после него она не прочтёт.',
    warnZero: (field) =>
      `${field === 'text' ? 'В тексте' : 'В образце'} есть байт 0: на нём программа остановится с ошибкой.`,
    explainLongPattern: (m, limit) =>
      `Образец длиной ${ru(m, Bytes.ru)}, а программа принимает не больше ${ru(limit, Bytes.ru)} ` +
      `(автомат тогда из ${formatNumber('ru', limit + 1)} состояния). Поэтому — ошибка выше, и в output.txt только заголовок.`,
    explainZero: (field, position) =>
      `${field === 'text' ? 'В тексте T' : 'В образце P'} на позиции ${formatNumber('ru', position)} стоит байт 0, ` +
      'а программа его не принимает. Поэтому — ошибка выше; output.txt написан до этого места.',
    explainFailure: 'Программа остановилась с ошибкой, описанной выше; output.txt написан до этого места.',
    // Why f[q, c] = k, in the report's words: P[0..q] is the prefix of length q.
    whyFound: (q, c, k) =>
      `Максимальный суффикс строки P[0..${q}]${c}, который является префиксом P, — это P[0..${k}], ` +
      `поэтому f[${q}, ${c}] = ${k}.`,
    whyNone: (q, c) => `Ни один непустой префикс P не является суффиксом строки P[0..${q}]${c}, поэтому f[${q}, ${c}] = 0.`,
    whyHeading: 'Почему так',
    whyPrompt: 'Выберите ячейку таблицы в отчёте или стрелку диаграммы — здесь появится, откуда взялось её значение.',
    whyOfStep: (step) => `Шаг ${formatNumber('ru', step)}:`,
    whyOfCell: (q, c) => `Ячейка f[${q}, ${c}]:`,
    whyTableLabel: (q, k) => `строка P[0..${q}]c и под её концом префикс P[0..${k}]`,
    // The construction candidate by candidate, the automaton from the prefix
    // function, and the practice's summary.
    walkMeaning: (q) =>
      (q === 0
        ? 'P[0..0] — пустой префикс образца P, и строка P[0..0]c — это один байт c. '
        : `P[0..${q}] — префикс образца P длины ${q}, то есть ${q === 1 ? 'его первый байт' : `${plural('ru', q, ['его первый', 'его первые', 'его первые'])} ${ru(q, Bytes.ru)}`}; P[0..${q}]c — они и за ними байт c. `) +
      'Значение f[q, c] зависит только от образца P, а не от текста T.',
    walkIntro: (first, q, c) =>
      `Кандидаты — префиксы P[0..k] от k = ${first} вниз. Каждый кладём под конец строки P[0..${q}]${c} ` +
      'и сравниваем справа налево до первого несовпадения; первый подошедший и есть значение ячейки.',
    walkMismatch: (k, j, p, s) => `k = ${k}: ${j}-й байт префикса P[0..${k}] — ${p}, а над ним в строке — ${s}: не подходит.`,
    walkFits: (k, q, c) => `k = ${k}: префикс P[0..${k}] совпадает с концом строки P[0..${q}]${c} — подходит, поэтому f[${q}, ${c}] = ${k}.`,
    walkNone: (q, c) => `k = 0: ни один префикс не подошёл, поэтому f[${q}, ${c}] = 0.`,
    walkStep: 'По одному',
    walkAll: 'Все кандидаты',
    walkPrevious: 'Предыдущий',
    walkNext: 'Следующий кандидат',
    walkLabel: 'Кандидаты по порядку (клавиши ← и →)',
    prefixHeading: 'Автомат из префикс-функции',
    prefixIntro:
      'Следующий шаг — префикс-функция π: π(q) — длина наибольшего префикса P короче q, который является суффиксом P[0..q]. ' +
      'По ней таблица строится строка за строкой: f[q, c] = q + 1, если (q + 1)-й байт P — это c, ' +
      'а иначе f[q, c] = f[π(q), c] — ячейка более ранней строки π(q), подсвеченная в таблице. Результат тот же, что в отчёте.',
    prefixPiLabel: 'префикс-функция π образца P',
    prefixTableLabel: 'функция переходов f, построенная по префикс-функции',
    prefixLabel: 'префикс-функция π и таблица по ней (клавиши ↑ и ↓ — по строкам)',
    prefixRowZero: (c) => `Строка 0: f[0, ${c}] = 1 для первого байта P, остальные ячейки — 0.`,
    prefixRowEmpty: 'Строка 0: образец пуст, ячеек нет.',
    prefixRow: (q, c, from) =>
      `Строка ${q}: f[${q}, ${c}] = ${q + 1}, потому что ${q + 1}-й байт P — это ${c}; ` +
      `остальные ячейки взяты из строки π(${q}) = ${from}: f[${q}, c] = f[${from}, c].`,
    prefixRowLast: (q, from) =>
      `Строка ${q} — допускающее состояние, следующего байта у P нет: все ячейки взяты из строки π(${q}) = ${from}: f[${q}, c] = f[${from}, c].`,
    prefixPrevious: 'Предыдущая строка',
    prefixNext: 'Следующая строка',
    practiceDone: (correct, total) => `Практика окончена: верно ${formatNumber('ru', correct)} из ${formatNumber('ru', total)}.`,
    practiceAllRight: 'Все ответы верны.',
    practiceMistakes: 'Ответы с ошибкой и как получается верный:',
    practiceMistake: (label, given, expected) => `${label} ${expected}, а не ${given}.`,
    matchSpan: (from, to) => `T[${from}..${to}] — вхождение образца с позиции ${from}`,
    previousMatch: 'Предыдущее вхождение',
    speed: 'Скорость',
    speedSlow: 'медленно',
    speedFast: 'быстро',
    currentOnly: 'Только стрелки текущего состояния',
    fitWidth: 'По ширине',
    exportHeading: 'Сохранить:',
    exportSvg: 'диаграмму SVG',
    exportPng: 'диаграмму PNG (×2)',
    exportLatex: 'таблицу LaTeX',
    exportTikz: 'автомат TikZ',
    checkButton: 'Проверить мой output.txt…',
    checkHeading: 'Проверка вашего output.txt',
    checkProgram: 'в отчёте программы',
    checkYours: 'у вас',
    checkLine: (n) => `строка ${formatNumber('ru', n)}`,
    checkIdentical: 'Ваш output.txt совпадает с отчётом программы байт в байт.',
    checkDiffers: (line, column, expected, given) =>
      `Первое различие — в строке ${line}, в позиции ${column}: в отчёте программы ${expected}, у вас ${given}.`,
    checkLineEnd: 'Строки вашего файла кончаются одним LF, а в отчёте программы — CR LF.',
    checkEncoding: 'Ваш файл записан в UTF-8, а программа пишет отчёт в Windows-1251.',
    checkShorter: (line, expected) => `Ваш файл кончается раньше: в строке ${line} отчёта программы дальше идёт ${expected}.`,
    checkLonger: (given) => `Ваш файл длиннее: после конца отчёта программы у вас идёт ${given}.`,
    checkSameWithCrLf: 'С концами строк CR LF он совпал бы с отчётом.',
    checkSameIn1251: 'В Windows-1251 он совпал бы с отчётом.',
    checkNoReport: 'Сначала запустите программу: проверять не с чем.',
    // The check's cell, the difference beyond line ends and encoding, a file's end.
    checkCell: (q, c) => `Это ячейка f[${q}, '${c}'] таблицы переходов.`,
    checkBeyond: 'Если поправить концы строк и кодировку, различие всё равно останется.',
    checkFileEnd: 'конец файла',
    // A file too big for the fields, summed up; why the fields do not show it.
    bigFile: (name, bytes, n, head, tail) =>
      `Файл ${name} (${size('ru', bytes)}) слишком велик для полей. T в нём — ${ru(n, Bytes.ru)}: ` +
      `${tail === '' ? quoted(head) : `от ${quoted(head)} до ${quoted(tail)}`}. Запущены ровно байты файла.`,
    whyBig: (limit) => `файл больше ${size('ru', limit)}`,
    // The name of a match's button in the list: which occurrence it goes to.
    matchButton: (number, position, step) =>
      `Вхождение № ${formatNumber('ru', number)}, с позиции ${formatNumber('ru', position)} (шаг трассы ${formatNumber('ru', step)})`,
    practiceHeading: 'Практика',
    practiceCells: 'Заполнить таблицу',
    practiceSteps: 'Пройти трассу',
    practiceOff: 'Закончить практику',
    practiceLink: 'Ссылка на эту практику',
    practiceCellsTask: 'Вычислите f[q, c] для каждой ячейки и проверьте себя.',
    practiceStepsTask: 'В какое состояние автомат перейдёт на этом шаге?',
    practiceCellLabel: (q, c) => `f[${q}, ${c}] =`,
    practiceStepLabel: (step, position, c, q) => `Шаг ${formatNumber('ru', step)}: T[${position}] = ${c}, f[${q}, ${c}] =`,
    practiceCheck: 'Проверить',
    practiceRight: 'Верно.',
    practiceWrong: (given, expected) => `Неверно: не ${given}, а ${expected}.`,
    practiceInvalid: (m) => `Введите номер состояния от 0 до ${m}.`,
    practiceProgress: (answered, correct, total) =>
      `Отвечено ${formatNumber('ru', answered)} из ${formatNumber('ru', total)}, верно ${formatNumber('ru', correct)}.`,
    practiceUnavailable: 'Для практики нужен отчёт с таблицей (и трассой для шагов).',
    fileUnreadable: (name) => `Файл ${name} прочитать не удалось (его нет или к нему нет доступа). Ничего не запущено.`,
    // A class: personal variants, and a class's reports checked at once.
    classHeading: 'Группа: варианты и проверка отчётов',
    classIntro:
      'Каждому студенту — свой вариант: одни и те же настройки дают одни и те же варианты на любом компьютере. ' +
      'Отчёты группы проверяются здесь же, в браузере: файлы никуда не отправляются.',
    classVariantsHeading: 'Индивидуальные варианты',
    classSeed: 'Зерно (например, номер группы)',
    classCount: 'Студентов',
    classAlphabet: 'Алфавит',
    classTextLength: 'Длина текста T',
    classPatternLength: 'Длина образца P',
    classOccurs: 'хотя бы одно вхождение',
    classOverlap: 'перекрывающиеся вхождения',
    classMake: 'Составить варианты',
    classMade: (count) => `Составлено вариантов: ${count}. Ключ ответов считает программа.`,
    classKeyProgress: (done, total) => `Ключ: посчитано ${done} из ${total}…`,
    classKeyDone: (count) => `Составлено вариантов: ${count}, ключ ответов готов.`,
    classPrint: 'Печатать листы и ключ',
    classCsv: 'Скачать CSV вариантов',
    classSetLink: 'Ссылка на этот набор',
    classNumber: 'Вариант',
    classRunLink: 'Ссылка',
    classPracticeLink: 'Практика',
    classOpen: 'открыть',
    classSheetHeading: (number) => `Вариант ${number}`,
    classSheetName: 'Фамилия, имя: ______________________________',
    classTaskTable: '1. Постройте таблицу функции переходов f[q, c] автомата для образца P: каждое состояние q = 0..m и каждый символ c образца.',
    classTaskMatches: '2. Пройдите автомат по тексту T и назовите все вхождения образца: позиции T, с которых входит P.',
    classKeyHeading: 'Ключ ответов',
    classKeyNone: 'Вхождений нет.',
    classKeyPositions: (positions) => `Вхождения с позиций: ${positions}.`,
    variantsCount: (most) => `Число студентов — целое, от 1 до ${most}.`,
    variantsAlphabet: (most) => `В алфавите должно быть от 1 до ${most} различных символов.`,
    variantsLetter: (letter) => `Символ «${letter}» нельзя взять в алфавит: нужны печатные символы Windows-1251.`,
    variantsTextLength: (most) => `Длина текста — целое, от 1 до ${most}.`,
    variantsPatternLength: (most) => `Длина образца — целое, от 1 до ${most}.`,
    variantsPatternLonger: 'Образец длиннее текста: вхождения не будет.',
    variantsOverlapTooShort: 'Для перекрывающихся вхождений в образце нужно хотя бы 2 символа, а текст должен быть длиннее образца.',
    variantsTooFew: (found) => `С такими настройками различных вариантов только ${found}: возьмите алфавит больше или строки длиннее.`,
    classCheckHeading: 'Проверка отчётов группы',
    classCheckFiles: 'Проверить отчёты группы…',
    classCheckFolder: 'Проверить папку…',
    classCheckProgress: (done, total) => `Проверено ${done} из ${total}…`,
    classCheckDone: (total, identical) => `Проверено файлов: ${total}, совпали с отчётом программы: ${identical}. Щёлкните строку, чтобы сравнить файл с отчётом.`,
    classCheckCsv: 'Скачать CSV проверки',
    classFile: 'Файл',
    classVerdict: 'Вердикт',
    classSortBy: (column) => `Сортировать по столбцу «${column}»`,
    verdictIdentical: 'совпадает байт в байт',
    verdictCell: (line, q, c) => `ячейка f[${q}, ${c}] (строка ${line})`,
    verdictLine: (line, column) => `строка ${line}, позиция ${column}`,
    verdictShorter: (line) => `обрывается в строке ${line}`,
    verdictLonger: 'длиннее отчёта',
    verdictLf: 'концы строк LF вместо CR LF',
    verdictUtf8: 'записан в UTF-8, а не в Windows-1251',
    verdictOtherwiseIdentical: 'в остальном совпадает',
    verdictAndDiffers: (where) => `и отличается: ${where}`,
    verdictDiffers: (where) => `отличается: ${where}`,
    verdictNotReport: 'не отчёт программы: в начале нет заголовка с P и T',
    classRunFailed: 'Страница не смогла выполнить программу (не хватило памяти браузеру или он прервал работу): работа остановлена.',
  },
  en: {
    title: 'fsm-explain: string matching with a finite automaton',
    licence: 'fsm-explain is free software under the MIT licence. Copyright (c) 2026 the fsm-explain authors.',
    intro:
      'How a string is searched for with a finite automaton: the program builds the automaton for the ' +
      'pattern P and explains, in Russian, its transition table and every step it takes over the text T. ' +
      'The page runs the program itself, compiled to WebAssembly, draws the automaton from the report and ' +
      'steps through the trace.',
    language: 'Language:',
    textLabel: 'Text T',
    patternLabel: 'Pattern P',
    run: 'Run',
    examples: 'Examples:',
    loadFile: 'Load input.txt…',
    copyLink: 'Copy link',
    linkLabel: 'link to these fields',
    cancel: 'Cancel',
    failureHeading: 'Standard error',
    exitCode: 'exit code',
    automatonHeading: 'The automaton',
    zoom: 'Zoom:',
    zoomIn: 'zoom in',
    zoomOut: 'zoom out',
    diagramLabel: 'Diagram of the automaton; scrolls with the arrow keys',
    traceHeading: 'The trace, step by step',
    first: 'Start',
    previous: '◀ Previous',
    play: 'Play',
    pause: 'Pause',
    next: 'Next ▶',
    last: 'End',
    nextMatch: 'Next match',
    keysNote: 'or the keys ← →, Home, End',
    reportHeading: 'output.txt',
    download: 'Download output.txt',
    reportLabel: "the program's report, output.txt",
    textStripLabel: 'the text T around the step',
    patternCount: (n, limit) => `${formatNumber('en', n)} / ${en(limit, Bytes.en)}`,
    notInCp1251: (character) => `not in Windows-1251: ${character}`,
    refusal: (field, character, position) =>
      `The ${field} has the character ${character} at position ${formatNumber('en', position)}, ` +
      'which Windows-1251 lacks. The program reads input.txt as Windows-1251; remove or replace the character.',
    linkCopied: 'The link to these fields is copied.',
    linkBelow: 'The link to these fields is below; copy it from there.',
    fileNoLink: (name) =>
      `The results are of the file ${name}, which the fields cannot show, and a file run has no link. ` +
      'A link holds only the text and the pattern of the fields.',
    sourceFields: 'the fields',
    sourceFile: (name, bytes) => `the file ${name} (${en(bytes, Bytes.en)})`,
    running: (source, bytes) => `Running on ${source}${bytes === null ? '' : `: ${en(bytes, Bytes.en)} of input.txt`}…`,
    progress: (seconds, bytes) =>
      `Running for ${formatNumber('en', seconds.toFixed(1))} s; the report has ${size('en', bytes)} so far.`,
    reading: (bytes) => `Reading the report (${size('en', bytes)})…`,
    ran: (source, seconds, exitCode, matches) =>
      `Ran on ${source} in ${formatNumber('en', seconds.toFixed(2))} s: exit code ${exitCode}` +
      (matches === null ? '.' : `, ${en(matches, Matches.en)}.`),
    cancelled: 'The run was cancelled; there are no results.',
    runBroken: (detail) => `The run did not finish: ${detail}. There are no results.`,
    workerFailed: 'the page could not run the program (the browser ran out of memory or stopped it)',
    tooBig: (report, limit) =>
      `The report for this input would take about ${size('en', report)}, and the page holds at most ` +
      `${size('en', limit)}. For such texts run the console program fsm-explain: it writes the report straight to a file.`,
    tooBigRun: (limit) =>
      `The report for this input grew past what the page holds (${size('en', limit)}), and the run was stopped. ` +
      'For such texts run the console program fsm-explain: it writes the report straight to a file.',
    reportSize: (bytes, lines) => `${en(bytes, Bytes.en)}, ${en(lines, Lines.en)}`,
    noMatch: 'No match.',
    matchesFrom: (total) => `${en(total, Matches.en)}, from position:`,
    moreMatches: (n) => ` … and ${formatNumber('en', n)} more.`,
    matchTitle: (step) => `trace step ${formatNumber('en', step)}`,
    lineCut: (rest) => ` … (${en(rest, Bytes.en)} more; the whole line is in output.txt)`,
    stripEmpty: '(empty)',
    stepBefore: (steps) => `Before the first byte the automaton is in state 0. ${en(steps, Steps.en)} in all.`,
    step: (k, steps, position, byte, state, next) =>
      `Step ${formatNumber('en', k)} of ${formatNumber('en', steps)}: T[${position}] = '${byte}' takes the automaton ` +
      `from state ${state} to state f[${state}, '${byte}'] = ${next}.`,
    stepMatch: (m, position) => ` That is the accepting state ${m}: the pattern occurs in the text from position ${position}.`,
    legend: 'every other byte → 0',
    diagramName: (states, m, state) =>
      `The automaton: ${en(states, States.en)}, 0 to ${m}; ${m} accepts. The automaton is now in state ${state}.`,
    stale: (what) => `The results below are of an earlier input (${what}), not of what the fields hold now.`,
    staleFields: (text, pattern) => `T = “${text}”, P = “${pattern}”`,
    fromFile: (name, bytes, why) =>
      `The results are of the file ${name} (${en(bytes, Bytes.en)}). The fields do not show it: ${why}. ` +
      "The run is of the file's exact bytes.",
    fileFilled: (name) => `The fields are filled from the file ${name}.`,
    whyNotTwoLines: 'it is not two lines, each ended by CR LF',
    whyByte: (code, line) => `line ${line} has the byte 0x${code.toString(16).toUpperCase().padStart(2, '0')}`,
    whyLineEnds: 'its line ends are not CR LF',
    utf8Notice: (name) =>
      `The file ${name} is saved as UTF-8 (as Notepad saves it, for one), and the program reads Windows-1251: ` +
      "it reads Russian letters as other characters. The results below are of the file's bytes as they are.",
    convert: 'Convert to Windows-1251 and run',
    converted: (name) =>
      `These are new bytes: the file ${name} converted from UTF-8 to Windows-1251. The file itself is unchanged.`,
    cannotConvert: (character) => `It cannot be converted: the file has the character ${character}, which Windows-1251 lacks.`,
    warnSub: (field) =>
      field === 'text'
        ? 'The text holds a Ctrl-Z (byte 26): the program stops reading the file there. T ends before it, and the ' +
          'second line is never read: P is empty, whatever the other field holds.'
        : 'The pattern holds a Ctrl-Z (byte 26): the program stops reading there and reads nothing after it.',
    warnZero: (field) => `The ${field} holds a byte 0: the program stops with a failure there.`,
    explainLongPattern: (m, limit) =>
      `The pattern has ${en(m, Bytes.en)}, and the program takes at most ${en(limit, Bytes.en)} ` +
      `(an automaton of ${formatNumber('en', limit + 1)} states). Hence the failure above, and output.txt holds the heading alone.`,
    explainZero: (field, position) =>
      `The ${field === 'text' ? 'text T' : 'pattern P'} has a byte 0 at position ${formatNumber('en', position)}, ` +
      'which the program does not take. Hence the failure above; output.txt is written up to that point.',
    explainFailure: 'The program stopped with the failure above; output.txt is written up to that point.',
    // Why f[q, c] = k, in the report's words: P[0..q] is the prefix of length q.
    whyFound: (q, c, k) =>
      `The longest suffix of the string P[0..${q}]${c} that is a prefix of P is P[0..${k}], so f[${q}, ${c}] = ${k}.`,
    whyNone: (q, c) => `No non-empty prefix of P is a suffix of the string P[0..${q}]${c}, so f[${q}, ${c}] = 0.`,
    whyHeading: 'Why',
    whyPrompt: 'Choose a cell of the table in the report or an arrow of the diagram to see where its value comes from.',
    whyOfStep: (step) => `Step ${formatNumber('en', step)}:`,
    whyOfCell: (q, c) => `The cell f[${q}, ${c}]:`,
    whyTableLabel: (q, k) => `the string P[0..${q}]c and, under its end, the prefix P[0..${k}]`,
    // The construction candidate by candidate, the automaton from the prefix
    // function, and the practice's summary.
    walkMeaning: (q) =>
      (q === 0
        ? 'P[0..0] is the empty prefix of the pattern P, and the string P[0..0]c is the byte c alone. '
        : `P[0..${q}] is the prefix of the pattern P of length ${q}, its first ${q === 1 ? 'byte' : en(q, Bytes.en)}; P[0..${q}]c is those bytes followed by the byte c. `) +
      'The value f[q, c] depends only on the pattern P, not on the text T.',
    walkIntro: (first, q, c) =>
      `The candidates are the prefixes P[0..k] from k = ${first} down. Each is laid under the end of the string P[0..${q}]${c} ` +
      'and compared from right to left up to the first mismatch; the first that fits is the value of the cell.',
    walkMismatch: (k, j, p, s) => `k = ${k}: byte ${j} of the prefix P[0..${k}] is ${p}, but above it the string has ${s}: no.`,
    walkFits: (k, q, c) => `k = ${k}: the prefix P[0..${k}] agrees with the end of the string P[0..${q}]${c}: it fits, so f[${q}, ${c}] = ${k}.`,
    walkNone: (q, c) => `k = 0: no prefix fitted, so f[${q}, ${c}] = 0.`,
    walkStep: 'One by one',
    walkAll: 'All candidates',
    walkPrevious: 'Previous',
    walkNext: 'Next candidate',
    walkLabel: 'The candidates in order (keys ← and →)',
    prefixHeading: 'The automaton from the prefix function',
    prefixIntro:
      'The next step is the prefix function π: π(q) is the length of the longest prefix of P shorter than q that is a suffix of P[0..q]. ' +
      'With it the table is built row by row: f[q, c] = q + 1 where byte q + 1 of P is c, ' +
      'and otherwise f[q, c] = f[π(q), c], a cell of the earlier row π(q), lit in the table. The result is the report\'s.',
    prefixPiLabel: 'the prefix function π of the pattern P',
    prefixTableLabel: 'the transition function f built from the prefix function',
    prefixLabel: 'the prefix function π and the table from it (keys ↑ and ↓ go through the rows)',
    prefixRowZero: (c) => `Row 0: f[0, ${c}] = 1 for the first byte of P, the other cells 0.`,
    prefixRowEmpty: 'Row 0: the pattern is empty, there are no cells.',
    prefixRow: (q, c, from) =>
      `Row ${q}: f[${q}, ${c}] = ${q + 1}, since byte ${q + 1} of P is ${c}; ` +
      `the other cells come from the row π(${q}) = ${from}: f[${q}, c] = f[${from}, c].`,
    prefixRowLast: (q, from) =>
      `Row ${q} is the accepting state, P has no next byte: every cell comes from the row π(${q}) = ${from}: f[${q}, c] = f[${from}, c].`,
    prefixPrevious: 'Previous row',
    prefixNext: 'Next row',
    practiceDone: (correct, total) => `The practice is over: ${formatNumber('en', correct)} of ${formatNumber('en', total)} right.`,
    practiceAllRight: 'Every answer is right.',
    practiceMistakes: 'The answers that were wrong, and how the right one comes out:',
    practiceMistake: (label, given, expected) => `${label} ${expected}, not ${given}.`,
    matchSpan: (from, to) => `T[${from}..${to}] is an occurrence of the pattern from position ${from}`,
    previousMatch: 'Previous match',
    speed: 'Speed',
    speedSlow: 'slow',
    speedFast: 'fast',
    currentOnly: 'Arrows of the current state only',
    fitWidth: 'Fit to width',
    exportHeading: 'Save:',
    exportSvg: 'diagram as SVG',
    exportPng: 'diagram as PNG (2×)',
    exportLatex: 'table as LaTeX',
    exportTikz: 'automaton as TikZ',
    checkButton: 'Check my output.txt…',
    checkHeading: 'Your output.txt checked',
    checkProgram: "the program's report",
    checkYours: 'yours',
    checkLine: (n) => `line ${formatNumber('en', n)}`,
    checkIdentical: 'Your output.txt is the program’s report, byte for byte.',
    checkDiffers: (line, column, expected, given) =>
      `They first differ on line ${line}, at byte ${column}: the program’s report has ${expected}, yours ${given}.`,
    checkLineEnd: 'The lines of your file end with LF alone; the program’s report ends them with CR LF.',
    checkEncoding: 'Your file is UTF-8; the program writes its report in Windows-1251.',
    checkShorter: (line, expected) => `Your file ends early: line ${line} of the program’s report goes on with ${expected}.`,
    checkLonger: (given) => `Your file is longer: after the end of the program’s report it has ${given}.`,
    checkSameWithCrLf: 'With CR LF line ends it would be the report.',
    checkSameIn1251: 'In Windows-1251 it would be the report.',
    checkNoReport: 'Run the program first: there is nothing to check against.',
    // The check's cell, the difference beyond line ends and encoding, a file's end.
    checkCell: (q, c) => `That is the cell f[${q}, '${c}'] of the transition table.`,
    checkBeyond: 'With the line ends and the encoding mended, a difference is still left.',
    checkFileEnd: 'end of file',
    // A file too big for the fields, summed up; why the fields do not show it.
    bigFile: (name, bytes, n, head, tail) =>
      `The file ${name} (${size('en', bytes)}) is too big for the fields. Its T has ${en(n, Bytes.en)}: ` +
      `${tail === '' ? `“${head}”` : `from “${head}” to “${tail}”`}. The file’s exact bytes ran.`,
    whyBig: (limit) => `the file is larger than ${size('en', limit)}`,
    // The name of a match's button in the list: which occurrence it goes to.
    matchButton: (number, position, step) =>
      `Occurrence ${formatNumber('en', number)}, from position ${formatNumber('en', position)} (trace step ${formatNumber('en', step)})`,
    practiceHeading: 'Practice',
    practiceCells: 'Fill in the table',
    practiceSteps: 'Walk the trace',
    practiceOff: 'End the practice',
    practiceLink: 'Link to this practice',
    practiceCellsTask: 'Work out f[q, c] for each cell and check yourself.',
    practiceStepsTask: 'Which state does the automaton go to at this step?',
    practiceCellLabel: (q, c) => `f[${q}, ${c}] =`,
    practiceStepLabel: (step, position, c, q) => `Step ${formatNumber('en', step)}: T[${position}] = ${c}, f[${q}, ${c}] =`,
    practiceCheck: 'Check',
    practiceRight: 'Right.',
    practiceWrong: (given, expected) => `Wrong: not ${given} but ${expected}.`,
    practiceInvalid: (m) => `Enter a state number from 0 to ${m}.`,
    practiceProgress: (answered, correct, total) =>
      `${formatNumber('en', answered)} of ${formatNumber('en', total)} answered, ${formatNumber('en', correct)} right.`,
    practiceUnavailable: 'A practice needs a report with a table (and a trace, for the steps).',
    fileUnreadable: (name) => `The file ${name} could not be read (it is gone or not readable). Nothing ran.`,
    // A class: personal variants, and a class's reports checked at once.
    classHeading: 'A class: variants and reports checked',
    classIntro:
      'A variant of their own for each student: the same settings give the same variants on any computer. ' +
      'A class’s reports are checked here too, in the browser: no file leaves it.',
    classVariantsHeading: 'Personal variants',
    classSeed: 'Seed (the group’s name, say)',
    classCount: 'Students',
    classAlphabet: 'Alphabet',
    classTextLength: 'Length of the text T',
    classPatternLength: 'Length of the pattern P',
    classOccurs: 'at least one occurrence',
    classOverlap: 'overlapping occurrences',
    classMake: 'Make the variants',
    classMade: (count) => `${count} variants made. The program works out the answer key.`,
    classKeyProgress: (done, total) => `Answer key: ${done} of ${total} worked out…`,
    classKeyDone: (count) => `${count} variants made, and their answer key.`,
    classPrint: 'Print the sheets and the key',
    classCsv: 'Download the variants’ CSV',
    classSetLink: 'Link to this set',
    classNumber: 'Variant',
    classRunLink: 'Link',
    classPracticeLink: 'Practice',
    classOpen: 'open',
    classSheetHeading: (number) => `Variant ${number}`,
    classSheetName: 'Name: ______________________________',
    classTaskTable: '1. Build the transition table f[q, c] of the automaton for the pattern P: every state q = 0..m and every symbol c of the pattern.',
    classTaskMatches: '2. Run the automaton over the text T and name every occurrence of the pattern: the positions of T where P starts.',
    classKeyHeading: 'Answer key',
    classKeyNone: 'No occurrence.',
    classKeyPositions: (positions) => `Occurrences from positions: ${positions}.`,
    variantsCount: (most) => `The number of students is a whole number from 1 to ${most}.`,
    variantsAlphabet: (most) => `The alphabet has from 1 to ${most} distinct symbols.`,
    variantsLetter: (letter) => `The symbol “${letter}” cannot be in the alphabet: it takes printable symbols of Windows-1251.`,
    variantsTextLength: (most) => `The text’s length is a whole number from 1 to ${most}.`,
    variantsPatternLength: (most) => `The pattern’s length is a whole number from 1 to ${most}.`,
    variantsPatternLonger: 'The pattern is longer than the text: it cannot occur.',
    variantsOverlapTooShort: 'Overlapping occurrences need a pattern of 2 symbols or more and a text longer than the pattern.',
    variantsTooFew: (found) => `These settings have only ${found} distinct variants: take a larger alphabet or longer strings.`,
    classCheckHeading: 'A class’s reports checked',
    classCheckFiles: 'Check a class’s reports…',
    classCheckFolder: 'Check a folder…',
    classCheckProgress: (done, total) => `${done} of ${total} checked…`,
    classCheckDone: (total, identical) => `${total} files checked, ${identical} the program’s report. Click a row to compare its file with the report.`,
    classCheckCsv: 'Download the check’s CSV',
    classFile: 'File',
    classVerdict: 'Verdict',
    classSortBy: (column) => `Sort by “${column}”`,
    verdictIdentical: 'identical, byte for byte',
    verdictCell: (line, q, c) => `the cell f[${q}, ${c}] (line ${line})`,
    verdictLine: (line, column) => `line ${line}, position ${column}`,
    verdictShorter: (line) => `breaks off in line ${line}`,
    verdictLonger: 'longer than the report',
    verdictLf: 'LF line ends, not CR LF',
    verdictUtf8: 'saved as UTF-8, not Windows-1251',
    verdictOtherwiseIdentical: 'otherwise identical',
    verdictAndDiffers: (where) => `and differs: ${where}`,
    verdictDiffers: (where) => `differs: ${where}`,
    verdictNotReport: 'not a report of the program: no heading with P and T at its start',
    classRunFailed: 'The page could not run the program (the browser ran out of memory or stopped it): the work stopped.',
  },
};

// The text of key in lang, with the values its entry names.
export function say(lang, key, ...values) {
  const entry = Messages[lang][key];
  if (entry === undefined) throw new Error(`no message ${key} in ${lang}`);
  return typeof entry === 'function' ? entry(...values) : entry;
}

// The text of a message as the page keeps it, [key, ...values], in lang:
// a value that is a message itself is said first; null is no text.
export function sayMessage(lang, message) {
  if (message === null) return '';
  const [key, ...values] = message;
  return say(lang, key, ...values.map((value) => (Array.isArray(value) ? sayMessage(lang, value) : value)));
}
