// The emulator package as both PC-98 runners load it under Node: its
// files found beside the package, a stand-in for the browser's ImageData
// (the emulator's screenshot only needs its shape), and the emulator's own
// errors told through `fail`; its normal exit is no error.
const path = require("path");

module.exports = function loadEmulators(fail) {
  let emulators;
  try {
    require("emulators");
    emulators = global.emulators;
  } catch (error) {
    fail(`the npm package "emulators" is missing (${error.message}); run npm ci in ${__dirname}`);
  }
  emulators.pathPrefix = path.join(path.dirname(require.resolve("emulators")), "/");
  global.ImageData = class {
    constructor(data, width, height) {
      this.data = data;
      this.width = width;
      this.height = height;
    }
  };
  process.on("unhandledRejection", (error) => {
    if (!String(error).includes("ExitStatus")) fail(`emulator error: ${error}`);
  });
  return emulators;
};
