// The text screen as a PC-98 shows the program's output: 80 columns, CR, LF
// and tabs, the escape sequences acted on, never printed. The rows scroll on
// past the 25 of the screen, so the whole run stays readable.

const kColumns = 80;
const kRows = 25;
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

  // One escape sequence, ESC [ then parameters ending in a letter: the
  // program's own (erase the line, hide and show the cursor) are acted on,
  // any other is taken without a trace. Its length past the ESC.
  sequence(text) {
    const match = /^\[[>?]?[0-9;]*[A-Za-z]/.exec(text);
    if (!match) return 0;
    const [whole] = match;
    if (whole === '[2K') this.line().length = 0;
    else if (whole === '[>5h') this.cursorShown = false;
    else if (whole === '[>5l') this.cursorShown = true;
    return whole.length;
  }

  write(text) {
    for (let i = 0; i < text.length;) {
      const c = text[i];
      if (c === '\x1b') {
        i += 1 + this.sequence(text.slice(i + 1, i + 16));
        continue;
      }
      if (c === '\r') this.column = 0;
      else if (c === '\n') {
        this.row += 1;
        this.line();
      } else if (c === '\t') {
        do this.put(' '); while (this.column % kTab !== 0 && this.column < kColumns);
      } else if (c >= ' ') this.put(c);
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
