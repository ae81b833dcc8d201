" pas86 programs: :make through pas86 --check, comments /* */.
if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1

compiler pas86
setlocal commentstring=/*\ %s\ */
setlocal comments=s1:/*,mb:*,ex:*/
let b:undo_ftplugin = 'setlocal makeprg< errorformat< commentstring< comments<'
