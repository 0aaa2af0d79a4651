// The text screen as a PC-98 shows the program's output: 80 columns, the
// control characters and escape sequences acted on, never printed. The rows
// scroll on past the 25 of the screen, so the whole run stays readable.

export const kColumns = 80;
export const kRows = 25;
const kTab = 8;

export class Screen {
  constructor() {
    this.rows = [[]];
    this.row = 0;
    this.column = 0;
    this.cursorShown = true;
  }

  line() {
    while (this.rows.length <= this.row) this.rows.push([]);
    return this.rows[this.row];
  }

  put(character) {
    if (this.column >= kColumns) this.newLine();
    const line = this.line();
    while (line.length < this.column) line.push(' ');
    line[this.column++] = character;
  }

  newLine() {
    this.row += 1;
    this.column = 0;
    this.line();
  }

  // One escape sequence: ESC [ then parameters, ending in a letter.
  sequence(text) {
    const match = /^\[([>?]?)([0-9;]*)([A-Za-z])/.exec(text);
    if (!match) return 1;
    const [whole, mark, list, final] = match;
    const numbers = list.split(';').map((n) => (n === '' ? undefined : Number(n)));
    const count = numbers[0] ?? 1;
    if (mark === '>' && numbers[0] === 5 && final === 'h') this.cursorShown = false;
    else if (mark === '>' && numbers[0] === 5 && final === 'l') this.cursorShown = true;
    else if (mark === '' && final === 'K') {
      const line = this.line();
      const how = numbers[0] ?? 0;
      if (how === 2) line.length = 0;
      else if (how === 0) line.length = Math.min(line.length, this.column);
      else for (let i = 0; i <= this.column && i < line.length; ++i) line[i] = ' ';
    } else if (mark === '' && final === 'A') this.row = Math.max(0, this.row - count);
    else if (mark === '' && final === 'B') this.row += count;
    else if (mark === '' && final === 'C') this.column = Math.min(kColumns - 1, this.column + count);
    else if (mark === '' && final === 'D') this.column = Math.max(0, this.column - count);
    else if (mark === '' && (final === 'H' || final === 'f')) {
      const top = Math.max(0, this.rows.length - kRows);
      this.row = top + (numbers[0] ?? 1) - 1;
      this.column = Math.min(kColumns - 1, (numbers[1] ?? 1) - 1);
    } else if (mark === '' && final === 'J' && numbers[0] === 2) {
      this.rows = [[]];
      this.row = 0;
      this.column = 0;
    }
    return 1 + whole.length;
  }

  write(text) {
    for (let i = 0; i < text.length;) {
      const c = text[i];
      if (c === '\x1b') {
        i += this.sequence(text.slice(i + 1, i + 16));
        continue;
      }
      if (c === '\r') this.column = 0;
      else if (c === '\n') {
        this.row += 1;
        this.line();
      } else if (c === '\t') {
        do this.put(' '); while (this.column % kTab !== 0 && this.column < kColumns);
      } else if (c === '\b') this.column = Math.max(0, this.column - 1);
      else if (c >= ' ') this.put(c);
      ++i;
    }
    this.line();
    return this;
  }

  // The rows as text, at least a screen's worth.
  lines() {
    const out = this.rows.map((line) => line.join('').replace(/\s+$/, ''));
    while (out.length < kRows) out.push('');
    return out;
  }
}
