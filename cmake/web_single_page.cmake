# The page in one file, which works opened from disk (file://), where a
# browser runs no module script and fetches nothing: web/index.html with the
# style sheet, the scripts and the module inside it. The page's modules go
# in as one script (their imports and exports dropped: they share one
# scope), the worker's script as text the page makes the worker from, and
# the module as hexadecimal digits.
#
#   cmake -DWEB=web/ -DMODULE=baudlift.wasm -DOUT=baudlift.html -P web_single_page.cmake
set(scripts zip.js screen.js texts.js engine.js page.js)

function(read_checked name out)
  file(READ ${WEB}/${name} text)
  foreach(closing "</script" "<!--")
    string(FIND "${text}" "${closing}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${name} holds ${closing}, which would end its script in the page")
    endif()
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(bundle "")
foreach(name ${scripts})
  read_checked(${name} text)
  string(REGEX REPLACE "\nimport [^;]*;" "" text "${text}")
  string(REGEX REPLACE "\nexport " "\n" text "${text}")
  string(APPEND bundle "// ${name}\n${text}")
endforeach()
read_checked(worker.js worker)
file(READ ${WEB}/style.css style)
file(READ ${MODULE} module HEX)
file(READ ${WEB}/index.html page)

string(CONCAT head_scripts
  "<script id=\"baudlift-worker\" type=\"text/plain\">\n${worker}</script>\n"
  "<script id=\"baudlift-module\" type=\"application/octet-stream\">${module}</script>\n"
  "<script>\n'use strict';\n(() => {\n${bundle}})();\n</script>")
foreach(piece "<link rel=\"stylesheet\" href=\"style.css\">" "<script type=\"module\" src=\"page.js\"></script>")
  string(FIND "${page}" "${piece}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "index.html holds no ${piece}")
  endif()
endforeach()
string(REPLACE "<link rel=\"stylesheet\" href=\"style.css\">" "<style>\n${style}</style>" page "${page}")
string(REPLACE "<script type=\"module\" src=\"page.js\"></script>" "${head_scripts}" page "${page}")
file(WRITE ${OUT} "${page}")
