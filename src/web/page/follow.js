// Following a file opened through the browser's file picker (the File
// System Access API, in Chromium): the page asks the file for its size and
// time a few times a second, copies a changed file into the page's files
// and tells the C++, whose settle rule (the one of `send --watch`) says when
// it has been written; then onSettled(imageNo) reloads it. A file chosen
// through the plain file input is a copy and is not followed.

const POLL_MS = 200;

const stamp = (file) => `${file.size}:${file.lastModified}`;

export class FileFollower {
  constructor(call, fs, memo, onSettled) {
    this.call = call;
    this.fs = fs;
    this.memo = memo;
    this.onSettled = onSettled;
    this.followed = new Map();   // imageNo -> { handle, name, seen, timer }
    this.settleMs = call.number("marbek_settle_ms");
    setInterval(() => this.poll(), POLL_MS);
  }

  follow(imageNo, handle, name, file) {
    this.forget(imageNo);
    this.call.number("marbek_follow_file", imageNo);
    this.followed.set(imageNo, { handle, name, seen: stamp(file), timer: null });
  }

  forget(imageNo) {
    const followed = this.followed.get(imageNo);
    if (followed) clearTimeout(followed.timer);
    this.followed.delete(imageNo);
  }

  async poll() {
    for (const [imageNo, followed] of this.followed) {
      let file;
      try {
        file = await followed.handle.getFile();
      } catch (error) {
        this.forget(imageNo);
        this.memo(`${followed.name} is no longer followed on disk: ${error.message || error}`);
        continue;
      }
      if (this.followed.get(imageNo) !== followed || stamp(file) === followed.seen) continue;
      followed.seen = stamp(file);
      this.fs.writeFile(followed.name, new Uint8Array(await file.arrayBuffer()));
      this.call.number("marbek_file_changed", imageNo);
      this.waitQuiet(imageNo, followed);
    }
  }

  waitQuiet(imageNo, followed) {
    clearTimeout(followed.timer);
    followed.timer = setTimeout(() => {
      if (this.followed.get(imageNo) !== followed) return;
      const verdict = this.call.number("marbek_file_quiet", imageNo);
      if (verdict === 0) this.waitQuiet(imageNo, followed);
      else if (verdict === 1) this.onSettled(imageNo);
    }, this.settleMs);
  }
}
