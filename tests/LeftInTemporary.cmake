# left_in_temporary(<folder> <out>): what a run left in its temporary folder, hidden names too.
# One rule for every check: nothing may be left, not even an empty folder. The program's own
# folders there ("lumivar-" and the user's number, for its temporary items and its hand-over
# socket) are made where they are used and removed at the end, when empty, by the last program
# out.
function(left_in_temporary folder out)
  file(GLOB left "${folder}/*" "${folder}/.*")
  set(${out} "${left}" PARENT_SCOPE)
endfunction()
